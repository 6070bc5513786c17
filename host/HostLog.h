// The host's log: plain lines on standard output, each tagged "[Lumora] " and
// flushed at once so that a headless run can be followed while it happens.
// Tests may divert the lines into a sink of their own; set it before use.
#pragma once

#include <QString>
#include <functional>

namespace hostlog {

// Writes "[Lumora] <text>" and a line break, then flushes. The text goes
// through Printable: lines quote text from outside the host (paths, a file's
// content, names a plugin passes), and none may split a line or forge one.
void Line(const QString& text);

// Text as it goes into a line: control characters (C0, DEL, C1 and the
// Unicode line and paragraph separators) become escapes such as \n, \t or
// \x1b, and a backslash becomes \\, so a line stays one line and reads back
// unambiguously.
QString Printable(const QString& text);

// Replaces the writer; an empty function restores standard output. Not
// thread-safe: set it before the host starts, on the user-interface thread.
void SetSink(std::function<void(const QString& line)> sink);

}  // namespace hostlog

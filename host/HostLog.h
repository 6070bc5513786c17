// The host's log: plain lines on standard output, each tagged "[Lumora] " and
// flushed at once so that a headless run can be followed while it happens.
// Tests may divert the lines into a sink of their own; set it before use.
#pragma once

#include <QString>
#include <functional>

namespace hostlog {

// Writes "[Lumora] <text>" and a line break, then flushes.
void Line(const QString& text);

// Text from outside the host (a path, a file's content, a name a plugin
// passes) as it may go into a line: control characters (C0, DEL, C1 and the
// Unicode line and paragraph separators) become escapes such as \n, \t or
// \x1b, and a backslash becomes \\, so a line stays one line and reads back
// unambiguously.
QString Printable(const QString& text);

// Replaces the writer; an empty function restores standard output. Not
// thread-safe: set it before the host starts, on the user-interface thread.
void SetSink(std::function<void(const QString& line)> sink);

}  // namespace hostlog

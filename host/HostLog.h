// The host's log: plain lines on standard output, each tagged "[Lumora] ".
// A line goes into the stream's buffer at once, whole, and out within
// kFlushBound: on the user-interface thread a flush is due that long after the
// first line the buffer holds (a run of a thousand tasks in one second is then
// a few writes, not thousands), and sooner when the buffer fills, when the
// plugin's own output, which shares the stream, flushes, when the host exits,
// and when it dies of a crash signal (FlushOnCrash). Lines from any other
// thread, or before the application exists, are flushed at once.
// Tests may divert the lines into a sink of their own; set it before use.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace hostlog {

// How long a line may wait in the buffer while the event loop runs.
inline constexpr int kFlushBound = 50;  // milliseconds

// Writes "[Lumora] <text>" and a line break. The text goes through Printable:
// lines quote text from outside the host (paths, a file's content, names a
// plugin passes), and none may split a line or forge one.
void Line(const QString& text);

// A line made once and written many times (a device's calls): the bytes
// Line would write for `text`, break included.
QByteArray Compose(const QString& text);
// Writes a line that Compose made, as Line does.
void Write(const QByteArray& composed);

// Writes out whatever lines wait in the buffer.
void Flush();

// Flushes the lines that wait before the process dies of SIGSEGV, SIGBUS,
// SIGFPE, SIGILL or SIGABRT, then lets the signal do what it did before
// (the default, or a handler installed earlier). Once, early in main.
void FlushOnCrash();

// Text as it goes into a line: control characters (C0, DEL, C1 and the
// Unicode line and paragraph separators) become escapes such as \n, \t or
// \x1b, and a backslash becomes \\, so a line stays one line and reads back
// unambiguously.
QString Printable(const QString& text);

// Replaces the writer; an empty function restores standard output. Not
// thread-safe: set it before the host starts, on the user-interface thread.
void SetSink(std::function<void(const QString& line)> sink);

}  // namespace hostlog

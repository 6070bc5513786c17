/*
 * Drives a child process through QProcess and turns its raw output into numbered lines. Bytes
 * gather in a buffer, are cut at line breaks and appended to a list that never shrinks, so an
 * index from one wait stays valid as the start of the next. The public line waits go through one
 * polling loop, which reads, scans and then sleeps briefly. Environment changes must come before
 * the start.
 */
#include "HostProcess.h"

#include <QDeadlineTimer>

HostProcess::HostProcess() : environment_(QProcessEnvironment::systemEnvironment()) {
  environment_.remove(QStringLiteral("DISPLAY"));
  environment_.remove(QStringLiteral("WAYLAND_DISPLAY"));
  process_.setProcessChannelMode(QProcess::SeparateChannels);
}

HostProcess::~HostProcess() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    // Reaps the killed child before the members are destroyed.
    process_.waitForFinished(kDeadlineMs);
  }
}

bool HostProcess::Start(const QStringList& arguments) {
  return StartProgram(QStringLiteral(LUMORA_HOST_EXE), arguments);
}

bool HostProcess::StartProgram(const QString& program, const QStringList& arguments) {
  // The environment is handed over here, so edits made through Environment() after the start do
  // not reach the child.
  process_.setProcessEnvironment(environment_);
  process_.start(program, arguments);
  return process_.waitForStarted(kDeadlineMs);
}

void HostProcess::Collect() {
  partial_ += process_.readAllStandardOutput();
  errors_ += process_.readAllStandardError();
  // Splits at the byte level before decoding, so a UTF-8 character cut by a read is never decoded
  // in halves. With "ab\ncd" buffered, "ab" becomes a line and "cd" waits.
  for (int end = partial_.indexOf('\n'); end >= 0; end = partial_.indexOf('\n')) {
    lines_ << QString::fromUtf8(partial_.left(end));
    partial_.remove(0, end + 1);
  }
}

template <typename Match>
int HostProcess::WaitFor(Match match, int from, int timeout_ms) {
  const QDeadlineTimer deadline(timeout_ms);
  int next = from;
  for (;;) {
    Collect();
    for (; next < lines_.size(); ++next)
      if (match(lines_[next])) return next;
    if (deadline.hasExpired()) return -1;
    if (process_.state() == QProcess::NotRunning) {
      // The last output of a finished process is already in the pipe.
      Collect();
      for (; next < lines_.size(); ++next)
        if (match(lines_[next])) return next;
      if (!partial_.isEmpty() && match(QString::fromUtf8(partial_))) {
        lines_ << QString::fromUtf8(partial_);
        partial_.clear();
        return static_cast<int>(lines_.size()) - 1;
      }
      return -1;
    }
    // Sleeps at most 250 ms, so the deadline and the process state are looked at again even when
    // nothing arrives.
    process_.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 250)));
  }
}

int HostProcess::WaitForLine(const QString& line, int from, int timeout_ms) {
  return WaitFor([&](const QString& l) { return l == line; }, from, timeout_ms);
}

int HostProcess::WaitForLineStarting(const QString& prefix, int from, int timeout_ms) {
  return WaitFor([&](const QString& l) { return l.startsWith(prefix); }, from, timeout_ms);
}

int HostProcess::WaitForSequence(const QStringList& lines, int from, QString* missing, int timeout_ms) {
  const QDeadlineTimer deadline(timeout_ms);
  int at = from - 1;
  for (const QString& line : lines) {
    // One deadline covers the whole list. With no time left the wait still scans what has arrived.
    at = WaitForLine(line, at + 1, static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)));
    if (at < 0) {
      if (missing) *missing = line;
      return -1;
    }
  }
  return at;
}

bool HostProcess::WaitForExit(int timeout_ms) {
  // The state is checked first because waitForFinished() returns false for a process that has
  // already ended.
  const bool finished = process_.state() == QProcess::NotRunning || process_.waitForFinished(timeout_ms);
  Collect();
  if (!partial_.isEmpty()) {
    lines_ << QString::fromUtf8(partial_);
    partial_.clear();
  }
  return finished;
}

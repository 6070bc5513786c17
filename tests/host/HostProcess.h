// Runs the real lumora-host as a child process on the offscreen platform and
// collects its standard output line by line, so a test can wait for lines as
// they arrive. The object owns the process; a process still running when the
// object goes is killed. Used from the test's main thread only.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class HostProcess {
 public:
  static constexpr int kDeadlineMs = 20000;

  HostProcess();
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // Without a display; QT_QPA_PLATFORM is left as the environment has it.
  QProcessEnvironment& Environment() { return environment_; }

  bool Start(const QStringList& arguments);
  // The same with another copy of the executable.
  bool StartProgram(const QString& program, const QStringList& arguments);

  // Index of the first line at or after `from` that equals `line`, waiting
  // for it up to `timeout_ms`; -1 when it did not come.
  int WaitForLine(const QString& line, int from = 0, int timeout_ms = kDeadlineMs);
  // The same for a line that begins with `prefix`.
  int WaitForLineStarting(const QString& prefix, int from = 0, int timeout_ms = kDeadlineMs);
  // Waits for each line in turn, each after the one before; the index of the
  // last, or -1 (and `missing` names the first line that did not come).
  int WaitForSequence(const QStringList& lines, int from = 0, QString* missing = nullptr,
                      int timeout_ms = kDeadlineMs);

  // Waits for the end of the process; false when it is still running.
  bool WaitForExit(int timeout_ms = kDeadlineMs);
  // Asks the host to quit (SIGTERM).
  void Terminate() { process_.terminate(); }

  const QStringList& Lines() const { return lines_; }
  QString Output() const { return lines_.join(QLatin1Char('\n')); }
  QString ErrorOutput() const { return QString::fromLocal8Bit(errors_); }
  int ExitCode() const { return process_.exitCode(); }
  qint64 ProcessId() const { return process_.processId(); }
  QProcess::ExitStatus ExitStatus() const { return process_.exitStatus(); }

 private:
  template <typename Match>
  int WaitFor(Match match, int from, int timeout_ms);
  void Collect();

  QProcess process_;
  QProcessEnvironment environment_;
  QByteArray partial_;  // output after the last line break
  QByteArray errors_;
  QStringList lines_;
};

#include "HostLog.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <cstdio>

#include "LogText.h"

namespace hostlog {
namespace {

std::function<void(const QString&)>& Sink() {
  static std::function<void(const QString&)> sink;
  return sink;
}

// User-interface thread: a flush is on its way.
bool g_flush_pending = false;

// Lines written from the user-interface thread wait for one flush a bound
// later; any other line is flushed at once, as there may be no event loop to
// flush it.
void FlushSoon() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() != app->thread()) {
    std::fflush(stdout);
    return;
  }
  if (g_flush_pending) return;
  g_flush_pending = true;
  QTimer::singleShot(kFlushBound, app, [] {
    g_flush_pending = false;
    std::fflush(stdout);
  });
}

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_before[sizeof kCrashSignals / sizeof kCrashSignals[0]];

void OnCrash(int signal_number, siginfo_t* info, void*) {
  // Not safe in general: the crash may have come from inside the stream,
  // whose lock the crashing thread then holds. A lock held by another thread
  // leaves the lines unwritten rather than waiting for ever.
  if (ftrylockfile(stdout) == 0) {
    fflush_unlocked(stdout);
    funlockfile(stdout);
  }
  for (std::size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i)
    if (kCrashSignals[i] == signal_number) sigaction(signal_number, &g_before[i], nullptr);
  // A fault happens again on return and meets the handling from before; a
  // signal that was sent must be sent again.
  if (info == nullptr || info->si_code <= 0) raise(signal_number);
}

}  // namespace

QByteArray Compose(const QString& text) { return (QStringLiteral("[Lumora] ") + Printable(text)).toUtf8() + '\n'; }

void Write(const QByteArray& composed) {
  if (Sink()) {
    Sink()(QString::fromUtf8(composed.constData(), composed.size() - 1));
    return;
  }
  // One write per line keeps the line whole next to the plugin's own output,
  // which shares this stdio stream.
  std::fwrite(composed.constData(), 1, static_cast<std::size_t>(composed.size()), stdout);
  FlushSoon();
}

void Line(const QString& text) { Write(Compose(text)); }

void Flush() { std::fflush(stdout); }

void FlushOnCrash() {
  struct sigaction action {};
  action.sa_sigaction = OnCrash;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  for (std::size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i)
    sigaction(kCrashSignals[i], &action, &g_before[i]);
}

QString Printable(const QString& text) { return lumora::LogPrintable(text); }

void SetSink(std::function<void(const QString& line)> sink) { Sink() = std::move(sink); }

}  // namespace hostlog

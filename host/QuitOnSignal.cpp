/*
 * Carries a signal out of its handler through a socket pair: OnSignal writes the signal number as
 * one byte, the notifier sees the other end become readable, and Received() logs and quits from
 * the event loop, where Qt calls are allowed.
 */
#include "QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "HostLog.h"

namespace {

// The handler may only write to a descriptor; the event loop reads the other end.
int g_fds[2] = {-1, -1};

void OnSignal(int signal_number) {
  const char byte = static_cast<char>(signal_number);
  [[maybe_unused]] const ssize_t written = ::write(g_fds[0], &byte, 1);
}

}  // namespace

QuitOnSignal::QuitOnSignal(QObject* parent) : QObject(parent) {
  // Without the pair no handler is installed, so both signals keep the effect they had.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_fds) != 0) return;
  notifier_ = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignal::Received);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal() {
  // The default action is restored before the descriptors close, so a late signal does not reach
  // OnSignal.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  if (g_fds[0] >= 0) {
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
  }
}

void QuitOnSignal::Received() {
  char byte = 0;
  if (::read(g_fds[1], &byte, 1) != 1) return;
  hostlog::Line(QStringLiteral("Signal %1 received: quitting").arg(int(byte)));
  QCoreApplication::quit();
}

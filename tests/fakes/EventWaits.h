// Waits of the widget tests that must not, or must, deliver what other threads
// posted meanwhile. User-interface thread only.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QTest>
#include <chrono>
#include <functional>
#include <thread>

namespace eventwaits {

// Waits for a condition that another thread makes true, without delivering
// any event, so that what the worker posted meanwhile stays pending.
inline bool WaitWithoutEvents(const std::function<bool()>& condition, int timeout_ms = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Delivers everything posted so far on this thread: a marker posted now
// arrives after all of it.
inline bool DrainEvents(int timeout_ms = 10000) {
  bool arrived = false;
  QObject marker;
  QMetaObject::invokeMethod(&marker, [&arrived] { arrived = true; }, Qt::QueuedConnection);
  QCoreApplication::processEvents();
  return arrived || QTest::qWaitFor([&arrived] { return arrived; }, timeout_ms);
}

}  // namespace eventwaits

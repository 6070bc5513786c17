// The plugin's one way to write its lines on standard output, and the guard
// that keeps exceptions out of Qt's event loop. Lines go out whole and at once:
// the host may read them through a pipe, or die without flushing its streams.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace pluginlog {

// Writes `line` and a line break, then flushes; embedded NUL bytes included.
void PrintLine(std::string_view line);

// Runs `f`; an exception is reported as "[LumoraSchedulerPlugin] <what> failed…"
// instead of travelling on into the caller (a slot, a queued invocation).
template <typename F>
void Guarded(const char* what, F&& f) noexcept {
  try {
    f();
  } catch (const std::exception& e) {
    try {
      PrintLine(std::string("[LumoraSchedulerPlugin] ") + what + " failed: " + e.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      PrintLine(std::string("[LumoraSchedulerPlugin] ") + what + " failed.");
    } catch (...) {
    }
  }
}

}  // namespace pluginlog

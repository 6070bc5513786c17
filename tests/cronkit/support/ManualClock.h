// A clock for driving the cron engine by hand: it reads whatever wall-clock
// time was last set and keeps UTC, so runs and waits depend on the test alone.
#pragma once

#include <chrono>

#include "cronkit/clock.h"

namespace cronkit_test {

class ManualClock : public cronkit::ICronClock {
 public:
  cronkit::LocalTime now() const override { return now_; }
  std::chrono::seconds utc_offset(cronkit::SysTime) const override { return std::chrono::seconds{0}; }
  void set(cronkit::LocalTime t) { now_ = t; }

 private:
  cronkit::LocalTime now_{};
};

}  // namespace cronkit_test

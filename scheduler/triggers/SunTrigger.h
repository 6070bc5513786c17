// A task's time as a sun event (sun/SunText.h): its runs are the event's
// instants at the place in force (sun/Places.h), plus the offset, on the local
// days the text names. Runs are real instants, so daylight-saving changes
// neither skip nor repeat one. The place and the zone are read again by the
// plan on every tick: a place set, or a zone changed (the zone's place and
// its days with it), re-plans at once, within the minute the zone takes to be
// read again. Without a place it plans no run and says why.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "Places.h"
#include "SunEvents.h"
#include "SunText.h"
#include "Trigger.h"

namespace triggers {

class SunTrigger : public Trigger {
 public:
  // `places` outlives the trigger and its plans.
  SunTrigger(sun::SunSpec spec, sun::PlaceBook& places) : spec_(spec), places_(places) {}

  std::string Describe(cronkit::ClockStyle style) const override;
  std::vector<cronkit::SysTime> Upcoming(cronkit::SysTime now, const cronkit::Clocks& clocks,
                                         std::size_t count) const override;
  std::unique_ptr<RunPlan> Plan(const cronkit::Clocks& clocks, std::string job_name) const override;
  std::string Situation(cronkit::SysTime now, const cronkit::Clocks& clocks, cronkit::ClockStyle style) const override;
  std::string PlaceLine(const cronkit::Clocks& clocks) const override;

  const sun::SunSpec& Spec() const { return spec_; }

  // How far ahead the sentence looks for days without the event.
  static constexpr int kDaysWithoutAhead = 28;

 private:
  sun::SunSpec spec_;
  sun::PlaceBook& places_;
};

}  // namespace triggers

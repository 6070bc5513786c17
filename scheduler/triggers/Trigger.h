// What gives a task its runs: the next run of a task, the runs the editor
// previews, and the sentence that says when it runs: a six-field cron
// expression (CronTrigger) or a sun event (SunTrigger); TriggerText.h is the
// one place that turns a task's text into one. The runner, the editor's preview, the task list's meaning
// and the missed-run rule all ask a trigger, never the text.
//
// A Trigger is an immutable value behind an interface: any thread may ask it.
// A RunPlan is the trigger's runs as one running task meets them; it belongs
// to that task's runner, which uses it under its own lock, from one thread at
// a time.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cronkit/clocks.h"
#include "cronkit/describe.h"
#include "cronkit/time.h"

namespace triggers {

class RunPlan {
 public:
  virtual ~RunPlan() = default;

  // One pass of the runner in the whole second that began at `real_second`
  // (system clock), in which the wall clock showed `wall_second`: true when
  // the planned run is due in it. The plan then counts the run as made and
  // plans the next one from the second after.
  virtual bool Tick(cronkit::SysTime real_second, cronkit::LocalTime wall_second) = 0;
  // Plans every run again from the whole second after the present: after a
  // jump of the clock, or after a run made outside the passes.
  virtual void Replan() = 0;
  // The real instant of the planned run as seen at `now`; none when no run
  // can be found. A plan the clock has passed already is due at once: `now`'s
  // second.
  virtual std::optional<cronkit::SysTime> NextRun(cronkit::SysTime now) const = 0;
  // How many runs it holds planned: 0 when the search found none, else 1.
  virtual std::size_t Queued() const = 0;
};

class Trigger {
 public:
  virtual ~Trigger() = default;

  // When it runs, in one plain sentence ("At 23:00 every day").
  virtual std::string Describe(cronkit::ClockStyle style) const = 0;
  // Up to `count` real instants at which a task started at `now` would run,
  // the first planned from the start of that second (inclusive): what the
  // runner's plan will meet, daylight-saving changes included.
  virtual std::vector<cronkit::SysTime> Upcoming(cronkit::SysTime now, const cronkit::Clocks& clocks,
                                                 std::size_t count) const = 0;
  // A plan for a task started now, reading `clocks`; planned from the start
  // of the present second, inclusive. `job_name` is the task's name at its
  // start, kept by the plan for its own bookkeeping.
  virtual std::unique_ptr<RunPlan> Plan(const cronkit::Clocks& clocks, std::string job_name) const = 0;

  // What the present adds to the sentence, for a trigger whose runs move with
  // the days and the place ("today 16:36 at Berlin"); empty for the others.
  virtual std::string Situation(cronkit::SysTime /*now*/, const cronkit::Clocks& /*clocks*/,
                                cronkit::ClockStyle /*style*/) const {
    return {};
  }
  // Where its runs are worked out, for a trigger that has a place ("at
  // Berlin, 52.5° N 13.4° E", or why there is none); empty for the others.
  virtual std::string PlaceLine(const cronkit::Clocks& /*clocks*/) const { return {}; }

  // A plan for a task that was under way before now (read back from the
  // task file, brought back by an undo): it goes on as the plan before
  // would have, so it makes no run that plan made, or missed, already. The
  // default is a fresh plan, which is that for a trigger whose runs do not
  // depend on when its plan began.
  virtual std::unique_ptr<RunPlan> Resume(const cronkit::Clocks& clocks, std::string job_name) const {
    return Plan(clocks, std::move(job_name));
  }
  // The first run, in or after the whole second that holds the real instant
  // `from`, of a task under way since before it, as Resume's plan meets it;
  // none when no run can be found. No earlier for a later `from`. The
  // default is a fresh plan's first.
  virtual std::optional<cronkit::SysTime> RunUnderWay(cronkit::SysTime from, const cronkit::Clocks& clocks) const {
    const std::vector<cronkit::SysTime> first = Upcoming(from, clocks, 1);
    if (first.empty()) return std::nullopt;
    return first.front();
  }
};

}  // namespace triggers

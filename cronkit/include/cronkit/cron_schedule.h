// The next-run search over one parsed expression. Holds its own copy of the
// CronData; searches are read-only and may run on any number of threads.
#pragma once

#include <utility>

#include "cronkit/cron_data.h"
#include "cronkit/time.h"

namespace cronkit {

class CronSchedule {
 public:
  explicit CronSchedule(CronData data) : cron_data(std::move(data)) {}

  // The earliest wall-clock time at or after `from` that the expression
  // matches: (true, that time). When the bounded search finds none, or the
  // time would lie past the 64-bit range: (false, `from`); callers read only
  // the flag.
  std::pair<bool, LocalTime> calculate_from(const LocalTime& from) const;
  const CronData& data() const { return cron_data; }

 private:
  CronData cron_data;
};

}  // namespace cronkit

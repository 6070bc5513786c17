// When a parsed cron expression runs, in one plain English sentence such as
// "At 08:30, Monday to Friday". Worded from the six value sets the way the
// next-run search reads them; pure, so any thread may call it.
#pragma once

#include <string>

#include "cronkit/cron_data.h"

namespace cronkit {

// How clock times are written: "20:30" or "8:30 PM". The engine knows no
// locale; the caller passes the user's choice.
enum class ClockStyle { twenty_four_hour, twelve_hour };

// Empty for an invalid record. The day of month decides unless its set holds
// all 31 days; only then is the day of week described. Dates the search never
// finds are left out: the 31st of April, and so April itself for the 31st.
// Clock times show their seconds only where those are not 0.
std::string describe(const CronData& data, ClockStyle style = ClockStyle::twenty_four_hour);

}  // namespace cronkit

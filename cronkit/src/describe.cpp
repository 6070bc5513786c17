#include "cronkit/describe.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "wording.h"

namespace cronkit {

namespace {

// One field's values in ascending order, with the field's first and last value.
struct Values {
  std::array<int, 64> v{};
  int n = 0;
  int first = 0;
  int last = 0;

  int span() const { return last - first + 1; }
  bool full() const { return n == span(); }
  bool is(int value) const { return n == 1 && v[0] == value; }
  int front() const { return v[0]; }
  int back() const { return v[static_cast<std::size_t>(n - 1)]; }
};

template <typename T>
Values values_of(const FieldSet<T>& set, int first, int last) {
  Values out;
  out.first = first;
  out.last = last;
  for (const T value : set) out.v[static_cast<std::size_t>(out.n++)] = static_cast<int>(value);
  return out;
}

// The common difference of at least two values spaced evenly by 2 or more;
// 0 for anything else.
int common_step(const Values& s) {
  if (s.n < 2) return 0;
  const int k = s.v[1] - s.v[0];
  if (k < 2) return 0;
  for (int i = 2; i < s.n; ++i)
    if (s.v[static_cast<std::size_t>(i)] - s.v[static_cast<std::size_t>(i - 1)] != k) return 0;
  return k;
}

// Every k-th value around the whole cycle, so the gap over the cycle's end is
// k too and "every k minutes" is true at every hour: k divides the cycle and
// the values fill it. 0 when not.
int cycle_step(const Values& s) {
  const int k = common_step(s);
  return k > 0 && s.span() % k == 0 && s.n == s.span() / k ? k : 0;
}

// As cycle_step, starting at the field's first value: "every 15 minutes".
int period(const Values& s) { return s.n > 0 && s.front() == s.first ? cycle_step(s) : 0; }

struct Run {
  int from;
  int to;
  int length;
};

// Whether a run that ends at the field's last value and one that starts at
// its first become one run through the end of the cycle, placed last:
// never, only when that gives a run of three or more ("November to
// February", but "January and December"), or always (weekdays: "Saturday and
// Sunday").
enum class Wrap { never, into_long_run, always };

// Maximal runs of consecutive values, ascending but for a wrapped run.
std::vector<Run> runs(const Values& s, Wrap wrap) {
  std::vector<Run> out;
  for (int i = 0; i < s.n; ++i) {
    const int value = s.v[static_cast<std::size_t>(i)];
    if (!out.empty() && value == out.back().to + 1) {
      out.back().to = value;
      ++out.back().length;
    } else {
      out.push_back({value, value, 1});
    }
  }
  if (wrap != Wrap::never && out.size() > 1 && out.front().from == s.first && out.back().to == s.last &&
      (wrap == Wrap::always || out.front().length + out.back().length >= 3)) {
    out.back().to = out.front().to;
    out.back().length += out.front().length;
    out.erase(out.begin());
  }
  return out;
}

bool has_long_run(const std::vector<Run>& rs) {
  for (const Run& r : rs)
    if (r.length >= 3) return true;
  return false;
}

// A list entry per value of a short run, "a to b" for a run of three or more.
template <typename Name>
std::vector<std::string> entries(const std::vector<Run>& rs, const Values& s, Name name) {
  std::vector<std::string> out;
  for (const Run& r : rs) {
    if (r.length >= 3) {
      out.push_back(name(r.from) + " to " + name(r.to));
      continue;
    }
    for (int i = 0, value = r.from; i < r.length; ++i, value = value == s.last ? s.first : value + 1)
      out.push_back(name(value));
  }
  return out;
}

std::string number(int value) { return std::to_string(value); }

// [0, 59]
std::string two_digits(int value) {
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

// Clock times in the caller's style, with the seconds only where they say
// something: all the times of one description show them, or none does.
struct Clock {
  ClockStyle style;
  bool with_seconds;

  std::string operator()(int hour, int minute, int second) const {
    std::string out;
    if (style == ClockStyle::twelve_hour) {
      const int h = hour % 12 == 0 ? 12 : hour % 12;  // [1, 12]
      out = number(h) + ":" + two_digits(minute);
    } else {
      out = two_digits(hour) + ":" + two_digits(minute);
    }
    if (with_seconds) out += ":" + two_digits(second);
    if (style == ClockStyle::twelve_hour) out += hour < 12 ? " AM" : " PM";
    return out;
  }
};

std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// How one of the three time fields reads on its own: `every` marks the forms
// that begin with "every" and repeat through the larger unit.
struct Phrase {
  std::string text;
  bool every;
};

// Progressions whose step does not go evenly round the cycle are listed up to
// this many values: ":00, :07, ..., :56" is not "every 7 minutes".
constexpr int kListedProgression = 10;

Phrase time_phrase(const Values& s, const std::string& unit, const std::string& larger, Wrap wrap) {
  const std::string units = unit + "s";
  if (s.full()) return {"every " + unit, true};
  if (const int k = period(s); k > 0) return {"every " + number(k) + " " + units, true};
  if (s.n == 1) return {unit + " " + number(s.front()), false};
  if (const int k = cycle_step(s); k > 0)
    return {"every " + number(k) + " " + units + " from " + unit + " " + number(s.front()), true};
  if (const int k = common_step(s); k > 0 && s.n > kListedProgression)
    return {"every " + number(k) + " " + units + " from " + unit + " " + number(s.front()) + " to " + number(s.back()),
            true};
  const std::vector<Run> rs = runs(s, wrap);
  // A run through the end of the cycle, said so: seconds 50 to 10 run on into
  // the next minute.
  if (rs.size() == 1 && rs[0].from > rs[0].to)
    return {"every " + unit + " from " + unit + " " + number(rs[0].from) + " to " + unit + " " + number(rs[0].to) +
                " of the next " + larger,
            true};
  return {units + " " + wording::join(entries(rs, s, number)), false};
}

struct TimePart {
  std::string text;
  bool at_times;  // "At 08:30" and the like: times of one day, so "every day" reads after it
};

// Clock times are listed while there are at most this many in a day, but
// hours stepped evenly round the clock read better as "Every 2 hours from
// 01:00 to 23:00" once there are this many of them.
constexpr int kListedTimes = 12;
constexpr int kSteppedHoursListed = 7;

// "Every minute", "Every 15 minutes", "Every hour": the runs within each hour
// when they are that regular; empty otherwise.
std::string within_hour(const Values& sec, const Values& min) {
  if (sec.full()) return min.full() ? "Every second" : std::string();
  if (sec.n != 1) return {};
  if (min.full()) return "Every minute";
  if (const int k = cycle_step(min); k > 0) return "Every " + number(k) + " minutes";
  if (min.n == 1) return "Every hour";
  return {};
}

// The hours as windows of clock time: "Every 5 minutes from 00:00 to 04:55
// and from 06:00 to 08:55", "Every minute from 22:00 to 02:59, across
// midnight". Empty when the runs do not read as a few windows.
std::string windows(const Values& sec, const Values& min, const Values& hour, Wrap wrap, const Clock& at) {
  const int s_first = sec.front();
  const int s_last = sec.back();
  // Runs of seconds in one minute of a few hours: "Every second from
  // 12:00:50 to 12:00:59".
  if (min.n == 1 && sec.n >= 2 && !sec.full()) {
    const std::vector<Run> second_runs = runs(sec, Wrap::never);
    if (cycle_step(sec) > 0 || second_runs.size() * static_cast<std::size_t>(hour.n) > 4) return {};
    std::vector<std::string> parts;
    for (int i = 0; i < hour.n; ++i)
      for (const Run& r : second_runs) {
        const int h = hour.v[static_cast<std::size_t>(i)];
        parts.push_back(r.length == 1 ? "at " + at(h, min.front(), r.from)
                                      : "from " + at(h, min.front(), r.from) + " to " + at(h, min.front(), r.to));
      }
    return "Every second " + wording::join(parts);
  }
  std::string every = within_hour(sec, min);
  // One run of minutes in each of a few hours: "Every minute from 11:00 to 11:10".
  const std::vector<Run> minute_runs = runs(min, Wrap::never);
  const bool minute_run = every.empty() && sec.n == 1 && minute_runs.size() == 1 && min.n >= 2 && hour.n <= 4;
  if (minute_run) every = "Every minute";
  if (every.empty()) return {};
  std::vector<std::string> parts;
  bool across = false;
  if (minute_run) {
    for (int i = 0; i < hour.n; ++i) {
      const int h = hour.v[static_cast<std::size_t>(i)];
      parts.push_back("from " + at(h, min.front(), s_first) + " to " + at(h, min.back(), s_last));
    }
  } else if (const int k = cycle_step(hour); k > 0 && min.n == 1) {
    return "Every " + number(k) + " hours from " + at(hour.front(), min.front(), s_first) + " to " +
           at(hour.back(), min.front(), s_first);
  } else {
    const std::vector<Run> hour_runs = runs(hour, wrap);
    if (hour_runs.size() > 4) return {};
    // Hours on their own are times, said first: "At 10:19, and every hour
    // from 16:19 to 19:19".
    std::vector<std::string> singles;
    for (const Run& r : hour_runs) {
      across |= r.from > r.to;
      const bool single = min.n == 1 && r.length == 1;
      if (single && parts.empty())
        singles.push_back(at(r.from, min.front(), s_first));
      else if (single)
        parts.push_back("at " + at(r.from, min.front(), s_first));
      else
        parts.push_back("from " + at(r.from, min.front(), s_first) + " to " + at(r.to, min.back(), s_last));
    }
    if (!singles.empty() && !parts.empty()) {
      every[0] = 'e';
      return "At " + wording::join(singles) + ", and " + every + " " + wording::join(parts) +
             (across ? ", across midnight" : "");
    }
    if (!singles.empty()) {
      for (std::string& time : singles) time = "at " + time;
      parts = singles;
    }
  }
  return every + " " + wording::join(parts) + (across ? ", across midnight" : "");
}

// `rest_full`: days and months unrestricted, so a run of hours may run on
// through midnight (and minutes and seconds through their hour and minute
// when the larger time fields are full as well).
TimePart time_part(const Values& sec, const Values& min, const Values& hour, bool rest_full, ClockStyle style) {
  const Wrap wrap_hours = rest_full ? Wrap::into_long_run : Wrap::never;
  const Wrap wrap_minutes = rest_full && hour.full() ? Wrap::into_long_run : Wrap::never;
  const Wrap wrap_seconds = rest_full && hour.full() && min.full() ? Wrap::into_long_run : Wrap::never;
  const Clock at{style, !sec.is(0)};

  if (sec.is(0) && min.is(0)) {
    if (hour.full()) return {"Every hour", false};
    if (const int k = period(hour); k > 0) return {"Every " + number(k) + " hours", false};
  }
  // A short list of clock times, unless a run of three or more reads better
  // as a window.
  const bool long_runs = has_long_run(runs(hour, wrap_hours)) || has_long_run(runs(min, Wrap::never)) ||
                         has_long_run(runs(sec, Wrap::never));
  const bool stepped_hours = sec.n == 1 && min.n == 1 && cycle_step(hour) > 0 && hour.n > kSteppedHoursListed;
  if (sec.n * min.n * hour.n <= kListedTimes && !long_runs && !stepped_hours) {
    std::vector<std::string> times;
    for (int i = 0; i < hour.n; ++i)
      for (int j = 0; j < min.n; ++j)
        for (int k = 0; k < sec.n; ++k)
          times.push_back(at(hour.v[static_cast<std::size_t>(i)], min.v[static_cast<std::size_t>(j)],
                             sec.v[static_cast<std::size_t>(k)]));
    return {"At " + wording::join(times), true};
  }
  if (!hour.full() || (min.n == 1 && sec.n >= 2 && !sec.full() && hour.n <= 4)) {
    if (std::string text = windows(sec, min, hour, wrap_hours, at); !text.empty()) return {text, false};
  }

  const Phrase sp = time_phrase(sec, "second", "minute", wrap_seconds);
  const Phrase mp = time_phrase(min, "minute", "hour", wrap_minutes);
  const Phrase hp = time_phrase(hour, "hour", "day", wrap_hours);
  std::string text;
  if (sec.is(0) && mp.every) {
    text = capitalised(mp.text);  // "Every minute", "Every 15 minutes"
  } else if (sec.is(0)) {
    // "At minutes 0, 7 and 14 of every hour": second 0 goes without saying.
    return {"At " + mp.text + " of " + (hour.full() ? "every hour" : hp.text), false};
  } else {
    text = sp.every ? capitalised(sp.text) : "At " + sp.text;
    if (!(min.full() && sp.every)) text += " of " + mp.text;
  }
  if (!hour.full()) {
    text += ", " + hp.text;
  } else if (!mp.every) {
    text += ", every hour";
  }
  return {text, false};
}

std::string month(int m) { return std::string(wording::month_name(m)); }

// After a day of the month: "every month", "March", "each month from
// November to February", "March and June".
std::string of_months(const Values& months) {
  if (months.full()) return "every month";
  const std::vector<Run> rs = runs(months, Wrap::into_long_run);
  if (rs.size() == 1 && rs[0].length >= 3) return "each month from " + month(rs[0].from) + " to " + month(rs[0].to);
  return wording::join(entries(rs, months, month));
}

// After a weekday or "every day": "", " in March", " from November to February".
std::string in_months(const Values& months) {
  if (months.full()) return {};
  const std::vector<Run> rs = runs(months, Wrap::into_long_run);
  if (rs.size() == 1 && rs[0].length >= 3) return " from " + month(rs[0].from) + " to " + month(rs[0].to);
  return " in " + wording::join(entries(rs, months, month));
}

// ", Monday to Friday" for a list with a run; " on Saturdays and Sundays" else.
std::string weekdays(const Values& days) {
  const std::vector<Run> rs = runs(days, Wrap::always);
  if (has_long_run(rs))
    return ", " + wording::join(entries(rs, days, [](int d) { return std::string(wording::weekday_name(d)); }));
  return " on " + wording::join(entries(rs, days, [](int d) { return std::string(wording::weekday_name(d)) + "s"; }));
}

int month_length(int m) { return m == 2 ? 29 : (m == 4 || m == 6 || m == 9 || m == 11) ? 30 : 31; }

// The search never finds a day that its month lacks: keep the months that
// have one of the days, and the days that one of those months has. A valid
// record always keeps a day and a month. Returns the longest kept month.
int keep_existing_dates(Values& days, Values& months) {
  Values kept_months = months;
  kept_months.n = 0;
  int longest = 0;
  for (int i = 0; i < months.n; ++i) {
    const int m = months.v[static_cast<std::size_t>(i)];
    if (days.front() > month_length(m)) continue;
    kept_months.v[static_cast<std::size_t>(kept_months.n++)] = m;
    if (month_length(m) > longest) longest = month_length(m);
  }
  Values kept_days = days;
  kept_days.n = 0;
  for (int i = 0; i < days.n; ++i)
    if (days.v[static_cast<std::size_t>(i)] <= longest) kept_days.v[static_cast<std::size_t>(kept_days.n++)] = days.v[static_cast<std::size_t>(i)];
  if (kept_months.n == 0 || kept_days.n == 0) return 31;
  days = kept_days;
  months = kept_months;
  return longest;
}

std::string days_of_month(Values days, Values months, bool after_times) {
  const bool every_month = months.full();
  const int longest = keep_existing_dates(days, months);
  // 29 February comes only in leap years: said, so a run missing for three
  // years surprises nobody.
  const bool leap_only = months.n == 1 && months.front() == 2 && days.n == 1 && days.front() == 29;
  if (days.n == 1 && months.n == 1)
    return " on " + number(days.front()) + " " + month(months.front()) + (leap_only ? " (in leap years only)" : "");
  // February alone lacks the day: said so, not hidden in a list of months.
  if (every_month && months.n == 11 && months.v[1] == 3) {
    return " on the " + wording::join(entries(runs(days, Wrap::never), days, wording::ordinal)) +
           " of every month (not in February)";
  }
  if (const int k = common_step(days); k > 0 && days.n >= 4) {
    std::string text = std::string(after_times ? " " : ", ") + "every " + wording::ordinal(k) +
                       " day of the month from the " + wording::ordinal(days.front());
    if (days.back() + k <= longest) text += " to the " + wording::ordinal(days.back());
    return text + in_months(months);
  }
  // February's one day among other dates is as rare, and as easily missed.
  bool february = false;
  for (int i = 0; i < months.n; ++i) february |= months.v[static_cast<std::size_t>(i)] == 2;
  const std::string leap_years = february && days.front() == 29 ? " (29 February in leap years only)" : "";
  return " on the " + wording::join(entries(runs(days, Wrap::never), days, wording::ordinal)) + " of " +
         of_months(months) + leap_years;
}

}  // namespace

std::string describe(const CronData& data, ClockStyle style) {
  if (!data.is_valid()) return {};
  const Values sec = values_of(data.get_seconds(), 0, 59);
  const Values min = values_of(data.get_minutes(), 0, 59);
  const Values hour = values_of(data.get_hours(), 0, 23);
  const Values dom = values_of(data.get_day_of_month(), 1, 31);
  const Values months = values_of(data.get_months(), 1, 12);
  const Values dow = values_of(data.get_day_of_week(), 0, 6);

  // As in the search: the day of week counts only when every day of the month does.
  const bool weekday_decides = dom.full();
  const bool every_day = weekday_decides && dow.full();
  const TimePart time = time_part(sec, min, hour, every_day && months.full(), style);
  std::string out = time.text;
  if (!weekday_decides) {
    out += days_of_month(dom, months, time.at_times);
  } else if (!every_day) {
    out += weekdays(dow) + in_months(months);
  } else {
    if (time.at_times) out += " every day";
    out += in_months(months);
  }
  return out;
}

}  // namespace cronkit

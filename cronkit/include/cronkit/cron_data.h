// The parsed form of one six-field cron expression: an ordered set of values
// per field and a validity flag. Values are plain copies; CronData::create keeps
// a process-wide cache (user-interface thread only) and hands out copies of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cronkit/field_set.h"

namespace cronkit {

enum class Seconds : std::int8_t {};
enum class Minutes : std::int8_t {};
enum class Hours : std::int8_t {};
enum class DayOfMonth : std::uint8_t {};
enum class Months : std::uint8_t {};
enum class DayOfWeek : std::uint8_t {};

class CronData {
 public:
  // Every text gives a record; one that breaks any rule gives an invalid one.
  // Never throws because of the text's content.
  static CronData create(const std::string& expression);

  CronData() = default;

  bool is_valid() const { return valid; }
  const FieldSet<Seconds>& get_seconds() const { return seconds; }
  const FieldSet<Minutes>& get_minutes() const { return minutes; }
  const FieldSet<Hours>& get_hours() const { return hours; }
  const FieldSet<DayOfMonth>& get_day_of_month() const { return day_of_month; }
  const FieldSet<Months>& get_months() const { return months; }
  const FieldSet<DayOfWeek>& get_day_of_week() const { return day_of_week; }

  static const std::vector<std::string> month_names;
  static const std::vector<std::string> day_names;
  static const std::vector<Months> months_with_31;

  friend bool operator==(const CronData&, const CronData&) = default;

 private:
  void parse(const std::string& expression);

  FieldSet<Seconds> seconds;
  FieldSet<Minutes> minutes;
  FieldSet<Hours> hours;
  FieldSet<DayOfMonth> day_of_month;
  FieldSet<Months> months;
  FieldSet<DayOfWeek> day_of_week;
  bool valid = false;
};

}  // namespace cronkit

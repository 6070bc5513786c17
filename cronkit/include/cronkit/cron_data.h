// The parsed form of one six-field cron expression: an ordered set of values
// per field and a validity flag. Values are plain copies; CronData::create keeps
// a process-wide cache (user-interface thread only) and hands out copies of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cronkit/field_set.h"

namespace cronkit {

enum class Seconds : std::int8_t {};
enum class Minutes : std::int8_t {};
enum class Hours : std::int8_t {};
enum class DayOfMonth : std::uint8_t {};
enum class Months : std::uint8_t {};
enum class DayOfWeek : std::uint8_t {};

struct CronDataInternals;
struct ParseFailure;

// The longest expression read, in bytes: 1 MiB. Naming every value of every
// field once takes about 560 bytes, so no text that means something comes
// near it, and every text up to it is judged as it always was. At the bound a
// parse and a diagnosis take milliseconds, and the editor's field draws the
// text in a fraction of a second, where 50 MB took seconds and gigabytes. A
// longer text is refused by its length alone, before any of it is read: the
// editor, the task file and the tool all meet this one bound.
inline constexpr std::size_t kLongestExpression = std::size_t{1} << 20;

class CronData {
 public:
  // Every text gives a record; one that breaks any rule gives an invalid one.
  // Never throws: when memory runs out the record is invalid and nothing is
  // cached, so a later call parses the text again. A text longer than
  // kLongestExpression is invalid at once and is neither read nor cached.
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
  friend struct CronDataInternals;
  friend struct ParseFailure;

  // Keyed by the text exactly as given to create, every byte counting (NULs
  // too); entries are never removed or replaced. Owned by and used only on
  // the user-interface thread: no lock.
  using Cache = std::unordered_map<std::string, CronData>;
  static Cache& cache();

  void parse(const std::string& expression);
  // The same parse; when `failure` is given it also records the first step
  // that failed (diagnose() asks for that, create() does not).
  void parse(std::string_view expression, ParseFailure* failure);

  // Field operations. Texts are views into the expression being parsed; a
  // parse copies only a text with shorthand words and the month and weekday
  // items that hold letters.
  template <typename T>
  bool validate_numeric(std::string_view field_text, FieldSet<T>& set);
  template <typename T>
  bool validate_literal(std::string_view field_text, FieldSet<T>& set,
                        const std::vector<std::string>& names);
  template <typename T>
  static bool convert_from_string_range_to_number_range(std::string_view item, FieldSet<T>& set);
  template <typename T>
  static void add_full_range(FieldSet<T>& set);
  template <typename T>
  static bool add_number(FieldSet<T>& set, int number);
  template <typename T>
  static bool get_range(std::string_view item, T& left, T& right);
  template <typename T>
  static bool get_step(std::string_view item, std::uint8_t& start, std::uint32_t& step);
  // Calls on_item(std::string_view) for each item, in order.
  template <typename OnItem>
  static void split(std::string_view text, char separator, OnItem&& on_item);
  static bool is_number(std::string_view text);
  static bool is_between(int value, int low, int high);
  bool check_dom_vs_dow(std::string_view day_of_month_text, std::string_view day_of_week_text) const;
  bool validate_date_vs_months() const;
  template <typename T>
  static std::string& replace_string_name_with_numeric(std::string& text,
                                                       const std::vector<std::string>& names);
  // An item of field 5 or 6 as the grammar reads it: with its names replaced,
  // in `buffer` when the item holds a letter, else the item itself.
  template <typename T>
  static std::string_view read_literal_item(std::string_view item, const std::vector<std::string>& names,
                                            std::string& buffer);

  FieldSet<Seconds> seconds;
  FieldSet<Minutes> minutes;
  FieldSet<Hours> hours;
  FieldSet<DayOfMonth> day_of_month;
  FieldSet<Months> months;
  FieldSet<DayOfWeek> day_of_week;
  bool valid = false;
};

}  // namespace cronkit

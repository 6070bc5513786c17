// Where a parse first failed, for diagnose(): the step in parse order and, for
// a field, its first rejected item. Only diagnose() asks the parse to fill
// one; CronData::create never does, so its parse builds nothing of this.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cronkit/cron_data.h"

namespace cronkit {

// A month or day name in an item that touches a digit or another name
// ("JAN1", "1FEB", "SUNMON"): offsets into the item of the name and of the
// digits or name it touches.
struct GluedName {
  std::size_t name_at = 0;
  std::size_t name_size = 0;
  std::size_t other_at = 0;
  std::size_t other_size = 0;
  bool other_is_name = false;
};

// Whether `letters`, a run of ASCII letters, is names of the table end to
// end, whatever their case ("SUN", "jANfeb").
bool names_only(std::string_view letters, const std::vector<std::string>& names);

// The first such name in `item`, an item of field 5 or 6 with `names` its
// field's names. The parse rejects every item that has one.
std::optional<GluedName> find_glued_name(std::string_view item, const std::vector<std::string>& names);

struct ParseFailure {
  enum class Step {
    none,       // the text is valid
    too_long,   // longer than kLongestExpression: not read at all
    split,      // not six whitespace-separated fields
    field,      // a field rejected one of its items
    day_rule,   // day of month and day of week both restrict the day
    date_rule,  // the day-of-month and month sets name no calendar date
  };

  // The parse create() runs, on a text of any content, without the cache;
  // `failure` gets the first failing step. Touches no shared state, so any
  // thread may call it.
  static CronData parse(std::string_view expression, ParseFailure& failure);

  Step step = Step::none;
  // The text split into fields when a shorthand word was replaced in it.
  bool had_shorthand = false;
  std::string expanded;
  // too_long: the text's length in bytes.
  std::size_t length = 0;
  // split: the number of whitespace-separated runs found.
  std::size_t field_count = 0;
  // field: its position (1 = seconds ... 6 = day of week), its first and last
  // values, its text, and the first rejected item as written and as read
  // after the name replacement of fields 5 and 6 (the same text elsewhere).
  int position = 0;
  int first = 0;
  int last = 0;
  std::string field_text;
  std::string item;
  std::string item_read;
  // Past the split, where each field begins in the text that was split (see
  // split_text) and how long it is, and for `field` where the rejected item
  // begins.
  std::array<std::size_t, 6> field_at{};
  std::array<std::size_t, 6> field_size{};
  std::size_t item_at = 0;
  // The text that was split into fields, of the `expression` parsed: the
  // expression itself, or `expanded` after a shorthand.
  std::string_view split_text(std::string_view expression) const {
    return had_shorthand ? std::string_view(expanded) : expression;
  }
  // day_rule: the two field texts.
  std::string day_of_month_text;
  std::string day_of_week_text;

 private:
  friend class CronData;
  // Walks the field's items as the parse does and records the first one the
  // parse rejects. `names` is null for the fields without names.
  template <typename T>
  void find_rejected_item(int field_position, std::string_view text, const std::vector<std::string>* names);
  // Records where each field begins in `split`, the text split into fields.
  void locate(std::string_view split, const std::array<std::string_view, 6>& fields);
};

}  // namespace cronkit

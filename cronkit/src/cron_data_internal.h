// A window into the parser for the engine's own tests and tools: a parse that
// bypasses the cache, one field parsed on its own, and counters that show
// whether create parsed or served a cached record. Not part of the engine API.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cronkit/cron_data.h"

namespace cronkit {

struct CronDataInternals {
  // Parses run in this process so far by create and parse_uncached.
  static std::size_t parse_count();
  static std::size_t cache_size();
  static bool cache_contains(const std::string& expression);
  // Empties the cache. Only for the fuzzer, which feeds millions of distinct
  // texts; the engine itself never drops an entry.
  static void clear_cache();

  // The record create would build for this text, without touching the cache.
  static CronData parse_uncached(const std::string& expression);

  // Parses one field text as field `position` (1 = seconds ... 6 = day of
  // week), names included for 5 and 6. `bits` gets the members of the set.
  static bool parse_field(int position, std::string_view field_text, std::uint64_t& bits);
};

}  // namespace cronkit

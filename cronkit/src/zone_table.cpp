#include "cronkit/zone_table.h"

#include <algorithm>

namespace cronkit {

namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;
// About 388 days: a window is one block back and three on.
constexpr std::int64_t kBlock = std::int64_t{1} << 25;

// The whole second a zone is asked about for `at`: truncated, as a time_t
// made from it is.
std::int64_t WholeSecond(SysTime at) {
  return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

}  // namespace

ZoneTable::Window ZoneTable::WindowAround(SysTime at) {
  // Whole seconds of a SysTime stay far inside the 64-bit range, so the
  // block arithmetic cannot overflow.
  const std::int64_t block = FloorDiv(WholeSecond(at), kBlock);
  return {(block - 1) * kBlock, (block + 3) * kBlock};
}

ZoneTable::ZoneTable(Window window, const OffsetAt& offset_at) : window_(window) {
  if (window_.until <= window_.from) window_.until = window_.from + 1;
  first_offset_ = offset_at(window_.from);
  const std::int64_t last = window_.until - 1;
  std::chrono::seconds current = first_offset_;
  std::int64_t low = window_.from;  // offset_at(low) == current
  while (low < last) {
    std::int64_t high = low + std::min<std::int64_t>(kDay, last - low);
    if (offset_at(high) == current) {
      low = high;
      continue;
    }
    // The change lies in (low, high]: halve it down to its first second.
    while (high - low > 1) {
      const std::int64_t mid = low + (high - low) / 2;
      if (offset_at(mid) == current) {
        low = mid;
      } else {
        high = mid;
      }
    }
    current = offset_at(high);
    changes_.push_back({high, current});
    low = high;
  }
}

bool ZoneTable::covers(SysTime at) const {
  const std::int64_t second = WholeSecond(at);
  return second >= window_.from && second < window_.until;
}

std::chrono::seconds ZoneTable::OffsetAtSecond(std::int64_t second) const {
  const auto after = std::upper_bound(changes_.begin(), changes_.end(), second,
                                      [](std::int64_t s, const Change& c) { return s < c.at; });
  return after == changes_.begin() ? first_offset_ : std::prev(after)->offset;
}

std::chrono::seconds ZoneTable::utc_offset(SysTime at) const { return OffsetAtSecond(WholeSecond(at)); }

std::optional<SysTime> ZoneTable::next_offset_change(SysTime after, SysTime until) const {
  // Read on the whole seconds a probe of the zone would read, so that the
  // answer is the one probing gives.
  const std::int64_t from = WholeSecond(after);
  const std::int64_t to = WholeSecond(until);
  const auto next = std::upper_bound(changes_.begin(), changes_.end(), from,
                                     [](std::int64_t s, const Change& c) { return s < c.at; });
  if (next == changes_.end() || next->at > to || until <= after) return std::nullopt;
  return SysTime{std::chrono::seconds{next->at}};
}

}  // namespace cronkit

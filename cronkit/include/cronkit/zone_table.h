// A zone's UTC offsets over a window of years, as one immutable value: the
// offset in force at the window's start and every change of it within the
// window, in whole seconds. Made once from a function that gives the offset
// at a whole second (the C library's zone, for CLibraryZone) and then only
// read, so any number of threads may read one table at once without a lock.
// Instants outside the window are not the table's: its owner asks the zone
// itself there.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "cronkit/time.h"

namespace cronkit {

class ZoneTable {
 public:
  // The zone's offset at the whole second `second` (seconds since 1970, UTC).
  using OffsetAt = std::function<std::chrono::seconds(std::int64_t second)>;

  // The whole-second window [from, until) the tables around `at` cover: about
  // a year before it and two after, on fixed boundaries, so that instants
  // close together share one window.
  struct Window {
    std::int64_t from = 0;
    std::int64_t until = 0;
    bool operator==(const Window&) const = default;
  };
  static Window WindowAround(SysTime at);

  // Reads the zone over `window`, probing once a day (no zone changes its
  // offset twice within a day) and halving down to the second of each change.
  ZoneTable(Window window, const OffsetAt& offset_at);

  const Window& window() const { return window_; }
  // Whether `at` lies in the window; the two readings below are for such
  // instants only.
  bool covers(SysTime at) const;
  // The offset in force at `at`, as the zone gives it for the whole second
  // `at` truncates to.
  std::chrono::seconds utc_offset(SysTime at) const;
  // The first whole second in (after, until] at which the offset differs
  // from that at `after`; empty when there is none. Both must be covered.
  std::optional<SysTime> next_offset_change(SysTime after, SysTime until) const;

  struct Change {
    std::int64_t at = 0;  // the first whole second of the new offset
    std::chrono::seconds offset{0};
    bool operator==(const Change&) const = default;
  };
  std::chrono::seconds first_offset() const { return first_offset_; }
  // Every change within the window, in order; each differs from the one before.
  const std::vector<Change>& changes() const { return changes_; }

  bool operator==(const ZoneTable&) const = default;

 private:
  // The offset in force at the whole second `second`, inside the window.
  std::chrono::seconds OffsetAtSecond(std::int64_t second) const;

  Window window_;
  std::chrono::seconds first_offset_{0};  // in force at window_.from
  std::vector<Change> changes_;
};

}  // namespace cronkit

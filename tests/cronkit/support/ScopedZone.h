// The time zones the tests run in, set through TZ for the life of a
// ScopedZone and read again at once: with ManualClocks in the C library's zone,
// runs, offsets and waits depend on the test alone. POSIX rule strings need no
// zone database.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace cronkit_test {

// Europe/Berlin, Australia/Sydney and a zone without daylight saving, as the
// zone database has them for 2026.
inline constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
inline constexpr const char* kSydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";
inline constexpr const char* kKolkata = "<+0530>-5:30";

// Sets TZ for the life of the object and puts the old value back.
class ScopedZone {
 public:
  explicit ScopedZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) {
      had_ = true;
      old_ = old;
    }
    Use(tz);
  }
  ~ScopedZone() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedZone(const ScopedZone&) = delete;
  ScopedZone& operator=(const ScopedZone&) = delete;

  static void Use(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace cronkit_test

#include "SolarPosition.h"

#include <libnova/precession.h>
#include <libnova/sidereal_time.h>
#include <libnova/solar.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace sun {

namespace {

constexpr double kUnixEpochJd = 2440587.5;
constexpr double kJ2000 = 2451545.0;
constexpr double kDegrees = 180.0 / M_PI;
constexpr double kRadians = M_PI / 180.0;

double Wrap360(double degrees) {
  const double r = std::fmod(degrees, 360.0);
  return r < 0 ? r + 360.0 : r;
}

double Wrap180(double degrees) {
  const double r = Wrap360(degrees);
  return r > 180.0 ? r - 360.0 : r;
}

// Sample n lies at kUnixEpochJd + n * kStep.
double SampleJd(std::int64_t n) { return kUnixEpochJd + static_cast<double>(n) * SolarTrack::kStep; }

// Direct-mapped: about three years of samples, so that every task of a year
// and the days around it share them.
class SampleCache {
 public:
  SolarSample Get(std::int64_t n) {
    // Under the lock: libnova is not reentrant.
    std::lock_guard<std::mutex> lock(mutex_);
    Slot& slot = slots_[static_cast<std::size_t>(static_cast<std::uint64_t>(n) % kSlots)];
    if (!slot.filled || slot.index != n) {
      slot.sample = ApparentSun(SampleJd(n));
      slot.index = n;
      slot.filled = true;
    }
    return slot.sample;
  }

  std::mutex& Lock() { return mutex_; }

 private:
  static constexpr std::size_t kSlots = 4096;
  struct Slot {
    std::int64_t index = 0;
    bool filled = false;
    SolarSample sample{};
  };
  std::mutex mutex_;                  // guards slots_ and every call into libnova
  std::array<Slot, kSlots> slots_{};  // any thread, under mutex_
};

SampleCache& Cache() {
  // Never destroyed: a worker thread may still plan at exit.
  static SampleCache* const cache = new SampleCache;
  return *cache;
}

}  // namespace

double JulianDay(cronkit::SysTime t) {
  return kUnixEpochJd + static_cast<double>(t.time_since_epoch().count()) / static_cast<double>(cronkit::kMicrosPerDay);
}

cronkit::SysTime FromJulianDay(double jd) {
  const double micros = std::round((jd - kUnixEpochJd) * static_cast<double>(cronkit::kMicrosPerDay));
  return cronkit::SysTime{cronkit::Duration{static_cast<std::int64_t>(micros)}};
}

double MeanSiderealDegrees(double jd) {
  const double d = jd - kJ2000;
  const double t = d / 36525.0;
  return Wrap360(280.46061837 + 360.98564736629 * d + 0.000387933 * t * t - t * t * t / 38710000.0);
}

SolarSample ApparentSun(double jd, double* equation_of_equinoxes) {
  ln_equ_posn j2000{};
  ln_get_solar_equ_coords(jd, &j2000);
  ln_equ_posn of_date{};
  ln_get_equ_prec2(&j2000, kJ2000, jd, &of_date);
  // Apparent less mean sidereal time: the nutation in right ascension. Taken
  // off the right ascension, so that the mean sidereal time gives the hour
  // angle.
  const double equinoxes = (ln_get_apparent_sidereal_time(jd) - ln_get_mean_sidereal_time(jd)) * 15.0;
  if (equation_of_equinoxes) *equation_of_equinoxes = equinoxes;
  return SolarSample{Wrap360(of_date.ra - equinoxes), of_date.dec};
}

SolarTrack::SolarTrack(double from, double until) {
  const auto first = static_cast<std::int64_t>(std::floor((from - kUnixEpochJd) / kStep));
  auto last = static_cast<std::int64_t>(std::ceil((until - kUnixEpochJd) / kStep));
  if (last <= first) last = first + 1;
  first_jd_ = SampleJd(first);
  samples_.reserve(static_cast<std::size_t>(last - first + 1));
  for (std::int64_t n = first; n <= last; ++n) samples_.push_back(Cache().Get(n));
}

void SolarTrack::At(double jd, double longitude, double& hour_angle, double& declination) const {
  double position = (jd - first_jd_) / kStep;
  if (position < 0) position = 0;
  const double top = static_cast<double>(samples_.size() - 1);
  if (position > top) position = top;
  std::size_t i = static_cast<std::size_t>(position);
  if (i + 1 >= samples_.size()) i = samples_.size() - 2;
  const double f = position - static_cast<double>(i);
  const SolarSample& a = samples_[i];
  const SolarSample& b = samples_[i + 1];
  // The right ascension passes 360 once a year.
  const double ra = a.right_ascension + f * Wrap180(b.right_ascension - a.right_ascension);
  declination = a.declination + f * (b.declination - a.declination);
  hour_angle = Wrap180(MeanSiderealDegrees(jd) + longitude - ra);
}

double SolarTrack::Altitude(double jd, double latitude, double longitude) const {
  double hour_angle = 0;
  double declination = 0;
  At(jd, longitude, hour_angle, declination);
  const double phi = latitude * kRadians;
  const double delta = declination * kRadians;
  const double s = std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(hour_angle * kRadians);
  return std::asin(s < -1 ? -1 : s > 1 ? 1 : s) * kDegrees;
}

}  // namespace sun

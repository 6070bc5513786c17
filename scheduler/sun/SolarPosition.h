// Where the sun stands in the sky at a real instant: its apparent right
// ascension and declination of date, and the hour angle and altitude they give
// at a place. The positions come from libnova (VSOP87), sampled every six hours
// of UT and kept in one process-wide cache; between samples they are
// interpolated, which stays within 0.0001 degree of the series.
//
// libnova's solar coordinates are referred to the equinox of J2000, not of
// the date: left so, they put the sun about 0.36 degree (1.4 minutes of right
// ascension) off in 2026, and every rise and set with them. The samples are
// precessed to the date with libnova's own precession.
//
// libnova keeps static state between calls, so every call into it is made
// under the cache's one lock. A SolarTrack copies the samples it needs and is
// then read without any lock; it belongs to whoever made it.
#pragma once

#include <vector>

#include "cronkit/time.h"

namespace sun {

// Julian day (UT) of a real instant, and back.
double JulianDay(cronkit::SysTime t);
cronkit::SysTime FromJulianDay(double jd);

// Greenwich mean sidereal time in degrees, [0, 360), at the Julian day `jd`
// (UT): Meeus, Astronomical Algorithms, 2nd ed., eq. 12.4.
double MeanSiderealDegrees(double jd);

struct SolarSample {
  double right_ascension;  // degrees, apparent, of date, less the equation of the equinoxes
  double declination;      // degrees, apparent, of date
};

// The apparent place of date at `jd`, straight from the series (no cache):
// for tests and for the samples. Right ascension in degrees, [0, 360).
SolarSample ApparentSun(double jd, double* equation_of_equinoxes = nullptr);

// The samples covering Julian days [from, until], copied out of the cache.
class SolarTrack {
 public:
  SolarTrack(double from, double until);

  double From() const { return first_jd_; }
  double Until() const { return first_jd_ + static_cast<double>(samples_.size() - 1) * kStep; }

  // The local hour angle of the sun in degrees, (-180, 180], at `longitude`
  // (east positive), and its declination: `jd` inside [From(), Until()].
  void At(double jd, double longitude, double& hour_angle, double& declination) const;
  // The sun's geometric altitude in degrees at `latitude`, `longitude`.
  double Altitude(double jd, double latitude, double longitude) const;

  static constexpr double kStep = 0.25;  // days between samples

 private:
  double first_jd_ = 0;
  std::vector<SolarSample> samples_;
};

}  // namespace sun

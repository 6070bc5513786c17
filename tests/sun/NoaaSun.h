// A second method for the sun's times, to test ours against: NOAA's solar
// calculator (Global Monitoring Laboratory, "NOAA_Solar_Calculations_day.xls",
// whose equations follow Meeus, Astronomical Algorithms), with its own
// low-precision series for the sun, iterated at the event's instant instead
// of noon. Independent of libnova and of our search: only the horizons are
// shared. Good to well within a minute up to about 72 degrees of latitude.
#pragma once

#include <cmath>
#include <optional>

namespace noaa {

inline constexpr double kRad = M_PI / 180.0;

struct SunAt {
  double declination;       // degrees
  double equation_of_time;  // minutes
};

inline SunAt Sun(double jd) {
  const double t = (jd - 2451545.0) / 36525.0;
  const double l0 = std::fmod(280.46646 + t * (36000.76983 + t * 0.0003032), 360.0);
  const double m = 357.52911 + t * (35999.05029 - 0.0001537 * t);
  const double e = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
  const double c = std::sin(m * kRad) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
                   std::sin(2 * m * kRad) * (0.019993 - 0.000101 * t) + std::sin(3 * m * kRad) * 0.000289;
  const double omega = (125.04 - 1934.136 * t) * kRad;
  const double lambda = l0 + c - 0.00569 - 0.00478 * std::sin(omega);
  const double eps0 = 23 + (26 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60) / 60;
  const double eps = eps0 + 0.00256 * std::cos(omega);
  const double decl = std::asin(std::sin(eps * kRad) * std::sin(lambda * kRad)) / kRad;
  const double y = std::pow(std::tan(eps * kRad / 2), 2);
  const double eot = 4 *
                     (y * std::sin(2 * l0 * kRad) - 2 * e * std::sin(m * kRad) +
                      4 * e * y * std::sin(m * kRad) * std::cos(2 * l0 * kRad) - 0.5 * y * y * std::sin(4 * l0 * kRad) -
                      1.25 * e * e * std::sin(2 * m * kRad)) /
                     kRad;
  return {decl, eot};
}

// The Julian day (UT) of the event nearest `guess` (a Julian day) on the UT
// day that starts at `day_jd` (0h UT); none when the sun does not reach the
// horizon `h0` then.
inline std::optional<double> Event(double day_jd, double guess, double latitude, double longitude, double h0,
                                   bool rising) {
  double minutes = (guess - day_jd) * 1440.0;
  for (int i = 0; i < 8; ++i) {
    const SunAt s = Sun(day_jd + minutes / 1440.0);
    const double cos_h = (std::sin(h0 * kRad) - std::sin(latitude * kRad) * std::sin(s.declination * kRad)) /
                         (std::cos(latitude * kRad) * std::cos(s.declination * kRad));
    if (cos_h < -1 || cos_h > 1) return std::nullopt;
    const double h = std::acos(cos_h) / kRad;
    const double next = 720 - 4 * longitude - s.equation_of_time + (rising ? -4 * h : 4 * h);
    // The same event a day on or back: stay with the one nearest the guess.
    minutes = next + 1440.0 * std::round((minutes - next) / 1440.0);
  }
  return day_jd + minutes / 1440.0;
}

// Whether the sun at `jd` stands within 0.1 degree of reaching (or of not
// reaching) `h0` at its culmination: a day at the limit of polar night or
// midnight sun, whose event is a matter of the last decimal.
inline bool Grazing(double jd, double latitude, double h0) {
  const double declination = Sun(jd).declination;
  const double highest = 90.0 - std::fabs(latitude - declination);
  const double lowest = std::fabs(latitude + declination) - 90.0;
  return std::fabs(highest - h0) < 0.1 || std::fabs(lowest - h0) < 0.1;
}

}  // namespace noaa

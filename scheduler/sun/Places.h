// Where the sun tasks' times are worked out. The place in force is the one
// the user set for the panel, else the coordinates tzdata gives the system's
// time zone (zone1970.tab, then zone.tab, then the zone a link names), so that
// Europe/Berlin gives Berlin with nothing set. A zone with no coordinates (UTC,
// Etc/*) gives none: sun tasks then have no run until a place is set.
//
// PlaceBook::Shared() is the process's one book: the panel sets the user's
// place in it, lumora-cron its --place, and the sun triggers read it. The
// zone's name is read again at most once a minute of the steady time the
// readers pass in, so a change of the system's zone is followed within a
// minute. Any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SunEvents.h"
#include "cronkit/time.h"

namespace sun {

struct NamedPlace {
  Place place;
  std::string name;  // "Berlin"; empty for coordinates alone
  friend bool operator==(const NamedPlace&, const NamedPlace&) = default;
};

// One entry of the zones' list.
struct ZonePlace {
  std::string zone;  // "Europe/Berlin"
  std::string city;  // "Berlin"
  Place place;
};

// The place in force, and where it comes from.
struct Where {
  std::optional<NamedPlace> place;
  bool from_user = false;
  std::string zone;  // the system's zone name, "" when unknown
};

// "52.5° N 13.4° E"; "Berlin, 52.5° N 13.4° E" with a name.
std::string CoordinatesText(const Place& place);
std::string PlaceText(const NamedPlace& place);
// The name, or the coordinates when there is none: "at Berlin".
std::string ShortPlaceText(const NamedPlace& place);

// "LAT,LON" in decimal degrees, north and east positive, latitude within
// [-90, 90] and longitude within [-180, 180]; spaces around either number are
// allowed. Why not, otherwise.
struct CoordinatesRead {
  std::optional<Place> place;
  std::string error;
};
CoordinatesRead ParseCoordinates(std::string_view text);

// The zones' list with coordinates, sorted by city; read from tzdata (TZDIR,
// else /usr/share/zoneinfo) once.
const std::vector<ZonePlace>& ZoneTable();
// The coordinates of `zone`, through a link where it is one.
std::optional<ZonePlace> PlaceOfZone(std::string_view zone);
// The system's zone name: TZ, else where /etc/localtime leads, else
// /etc/timezone; "" when none says.
std::string SystemZoneName();

class PlaceBook {
 public:
  static PlaceBook& Shared();

  void SetUserPlace(std::optional<NamedPlace> place);
  std::optional<NamedPlace> UserPlace() const;
  // The place in force; the zone is read again when a minute of `steady`
  // passed since the last read.
  Where Current(cronkit::SteadyTime steady);
  // Reads the zone again at the next Current(): after a change of TZ.
  void ForgetZone();

 private:
  static constexpr std::int64_t kNeverRead = std::numeric_limits<std::int64_t>::min();
  mutable std::mutex mutex_;
  std::optional<NamedPlace> user_;   // under mutex_
  std::string zone_;                 // under mutex_
  std::optional<NamedPlace> zone_place_;  // under mutex_
  std::atomic<std::int64_t> zone_read_at_{kNeverRead};  // steady µs of the last read
};

}  // namespace sun

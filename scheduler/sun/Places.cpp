/*
 * Turns a time zone name or typed coordinates into a place on the earth, and places into text. The
 * zone files are parsed once into tables that every later lookup shares. The current place comes
 * from the user's setting if there is one, otherwise from the system's zone name, looked up in
 * those tables directly or through links. The zone name is read again at most about once a minute
 * unless it is forgotten on purpose; a mutex guards the results and an atomic time stamp decides
 * who reads.
 */
#include "Places.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace sun {

namespace {

std::string ZoneDir() {
  const char* dir = std::getenv("TZDIR");
  return dir && *dir ? std::string(dir) : std::string("/usr/share/zoneinfo");
}

// "+5230+01322" or "+523000+0132200": degrees, minutes and maybe seconds.
std::optional<double> Sexagesimal(std::string_view text, int degree_digits) {
  // Sign, degrees and two minute digits must be there, or the reads below would run past the text.
  if (text.size() < static_cast<std::size_t>(1 + degree_digits + 2)) return std::nullopt;
  const int sign = text[0] == '-' ? -1 : 1;
  auto number = [&](std::size_t pos, std::size_t width) -> std::optional<int> {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data() + pos, text.data() + pos + width, value);
    // Stopping short of the full width means a character that is no digit, so the field is
    // refused.
    if (ec != std::errc() || end != text.data() + pos + width) return std::nullopt;
    return value;
  };
  const std::size_t d = static_cast<std::size_t>(degree_digits);
  const std::optional<int> degrees = number(1, d);
  const std::optional<int> minutes = number(1 + d, 2);
  std::optional<int> seconds = 0;
  if (text.size() == 1 + d + 4) seconds = number(1 + d + 2, 2);
  if (!degrees || !minutes || !seconds) return std::nullopt;
  // The sign covers the whole sum: "-0030" gives -0.5, where a sign read with the degrees would be
  // lost in -0.
  return sign * (*degrees + *minutes / 60.0 + *seconds / 3600.0);
}

// For "+5230+01322" the split is at 5: "+5230" gives 52.5 and "+01322" about 13.37. The search
// starts at 1 to pass over the latitude's own sign.
std::optional<Place> TabCoordinates(std::string_view text) {
  // The longitude's sign starts the second half.
  const std::size_t split = text.find_first_of("+-", 1);
  if (split == std::string_view::npos) return std::nullopt;
  const std::optional<double> lat = Sexagesimal(text.substr(0, split), 2);
  const std::optional<double> lon = Sexagesimal(text.substr(split), 3);
  if (!lat || !lon) return std::nullopt;
  return Place{*lat, *lon};
}

// "America/Argentina/Buenos_Aires" gives "Buenos Aires"; a name without a slash is kept whole.
std::string CityOf(std::string_view zone) {
  const std::size_t slash = zone.rfind('/');
  std::string city(slash == std::string_view::npos ? zone : zone.substr(slash + 1));
  std::replace(city.begin(), city.end(), '_', ' ');
  return city;
}

// Zone name -> entry, from one .tab file.
void ReadTab(const std::string& path, std::map<std::string, ZonePlace>& into) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string codes, coordinates, zone;
    if (!std::getline(fields, codes, '\t') || !std::getline(fields, coordinates, '\t') ||
        !std::getline(fields, zone, '\t'))
      continue;
    const std::optional<Place> place = TabCoordinates(coordinates);
    if (!place || into.count(zone)) continue;
    into.emplace(zone, ZonePlace{zone, CityOf(zone), *place});
  }
}

struct Tables {
  std::map<std::string, ZonePlace> by_zone;
  std::map<std::string, std::string> links;  // link name -> target
  std::vector<ZonePlace> sorted;
};

// Built on the first call, which the language makes safe between threads, and never freed, so
// references into it stay valid. Later changes to TZDIR or the files go unnoticed; files that
// cannot be opened just add nothing.
const Tables& LoadTables() {
  static const Tables* const tables = [] {
    auto* t = new Tables;
    const std::string dir = ZoneDir();
    // zone1970.tab first: where both list a zone, its line is the newer one.
    ReadTab(dir + "/zone1970.tab", t->by_zone);
    ReadTab(dir + "/zone.tab", t->by_zone);
    std::ifstream zi(dir + "/tzdata.zi");
    std::string line;
    while (std::getline(zi, line)) {
      // A link line reads "L target name", target first.
      if (line.size() < 2 || line[0] != 'L' || line[1] != ' ') continue;
      std::istringstream fields(line.substr(2));
      std::string target, name;
      if (fields >> target >> name) t->links[name] = target;
    }
    for (const auto& [zone, entry] : t->by_zone) t->sorted.push_back(entry);
    std::sort(t->sorted.begin(), t->sorted.end(),
              [](const ZonePlace& a, const ZonePlace& b) { return a.city != b.city ? a.city < b.city : a.zone < b.zone; });
    return t;
  }();
  return *tables;
}

std::string Degrees(double value, char positive, char negative) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f\u00b0 %c", std::fabs(value), value < 0 ? negative : positive);
  return text;
}

// Takes what follows the last "zoneinfo/", so "/usr/share/zoneinfo/posix/Europe/Berlin" gives
// "Europe/Berlin"; empty when the path has no such part.
std::string ZoneFromPath(std::string_view path) {
  const std::string_view marker = "zoneinfo/";
  const std::size_t at = path.rfind(marker);
  if (at == std::string_view::npos) return {};
  std::string zone(path.substr(at + marker.size()));
  // posix/ and right/ hold the same zones.
  for (const char* prefix : {"posix/", "right/"}) {
    if (zone.rfind(prefix, 0) == 0) zone.erase(0, std::char_traits<char>::length(prefix));
  }
  return zone;
}

}  // namespace

std::string CoordinatesText(const Place& place) {
  return Degrees(place.latitude, 'N', 'S') + " " + Degrees(place.longitude, 'E', 'W');
}

std::string PlaceText(const NamedPlace& place) {
  return place.name.empty() ? CoordinatesText(place.place) : place.name + ", " + CoordinatesText(place.place);
}

std::string ShortPlaceText(const NamedPlace& place) {
  return place.name.empty() ? CoordinatesText(place.place) : place.name;
}

// Returns either a place or a message for the user, never both. Both limits of each range are
// allowed.
CoordinatesRead ParseCoordinates(std::string_view text) {
  const std::size_t comma = text.find(',');
  const std::string example = "give latitude and longitude in decimal degrees, north and east positive, as in 52.52,13.40";
  if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos)
    return {std::nullopt, "'" + std::string(text) + "' is not LAT,LON: " + example};
  auto number = [](std::string_view part) -> std::optional<double> {
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (part.empty()) return std::nullopt;
    // Plain decimals only: no exponent, no hexadecimal, no "nan".
    for (const char c : part) {
      if (!(c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9'))) return std::nullopt;
    }
    // std::from_chars takes a leading minus but no plus.
    if (part.front() == '+') part.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Catches what the character check lets through, such as "1.2.3", where parsing stops early.
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
  };
  const std::optional<double> lat = number(text.substr(0, comma));
  const std::optional<double> lon = number(text.substr(comma + 1));
  if (!lat || !lon) return {std::nullopt, "'" + std::string(text) + "' is not LAT,LON: " + example};
  if (*lat < -90 || *lat > 90) return {std::nullopt, "latitude " + std::string(text.substr(0, comma)) + " is outside -90 to 90"};
  if (*lon < -180 || *lon > 180)
    return {std::nullopt, "longitude " + std::string(text.substr(comma + 1)) + " is outside -180 to 180"};
  return {Place{*lat, *lon}, {}};
}

const std::vector<ZonePlace>& ZoneTable() { return LoadTables().sorted; }

// Each name is tried as a zone before it is tried as a link. Four names are looked up at most, so
// links in a circle end in no result.
std::optional<ZonePlace> PlaceOfZone(std::string_view zone) {
  const Tables& t = LoadTables();
  std::string name(zone);
  // A link may lead to another link; a few steps at most.
  for (int step = 0; step < 4; ++step) {
    if (const auto it = t.by_zone.find(name); it != t.by_zone.end()) {
      ZonePlace found = it->second;
      // The city follows the name asked for: Asia/Calcutta, a link to Asia/Kolkata, gives Calcutta
      // with Kolkata's coordinates, while the zone member stays Asia/Kolkata.
      found.city = CityOf(zone);
      return found;
    }
    const auto link = t.links.find(name);
    if (link == t.links.end()) return std::nullopt;
    name = link->second;
  }
  return std::nullopt;
}

// Tries TZ, then the link at /etc/localtime, then the first line of /etc/timezone. The name is not
// checked against the tables, and may be empty.
std::string SystemZoneName() {
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    std::string_view value(tz);
    if (value.front() == ':') value.remove_prefix(1);
    // A path outside a zoneinfo folder gives an empty name here; the system's files are not asked,
    // since TZ overrides them.
    if (!value.empty() && value.front() == '/') return ZoneFromPath(value);
    return std::string(value);
  }
  char target[4096];
  const ssize_t n = ::readlink("/etc/localtime", target, sizeof target - 1);
  if (n > 0) {
    // readlink writes no terminating zero, so the length must come from its result.
    const std::string zone = ZoneFromPath(std::string_view(target, static_cast<std::size_t>(n)));
    if (!zone.empty()) return zone;
  }
  std::ifstream in("/etc/timezone");
  std::string zone;
  std::getline(in, zone);
  return zone;
}

PlaceBook& PlaceBook::Shared() {
  static PlaceBook* const book = new PlaceBook;  // never destroyed: workers read it at exit
  return *book;
}

// Passing no place hands the choice back to the system's zone.
void PlaceBook::SetUserPlace(std::optional<NamedPlace> place) {
  std::lock_guard<std::mutex> lock(mutex_);
  user_ = std::move(place);
}

std::optional<NamedPlace> PlaceBook::UserPlace() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return user_;
}

void PlaceBook::ForgetZone() { zone_read_at_.store(kNeverRead); }

Where PlaceBook::Current(cronkit::SteadyTime steady) {
  constexpr std::int64_t kZoneRefresh = 60 * cronkit::kMicrosPerSecond;
  const std::int64_t now = steady.time_since_epoch().count();
  std::int64_t read_at = zone_read_at_.load();
  // With a read at 100 s, a call at 159 s keeps the zone and one at 160 s reads it again. A time
  // before the last read also counts as due, or the zone would stay until the clock caught up.
  const bool due = read_at == kNeverRead || now - read_at >= kZoneRefresh || now < read_at;
  // One reader wins the minute; the others go on with the zone as it was.
  if (due && zone_read_at_.compare_exchange_strong(read_at, now)) {
    // Files are read before the mutex is taken, so other callers need not wait for the disk; until
    // the first read is done they get an empty zone.
    std::string zone = SystemZoneName();
    std::optional<NamedPlace> place;
    if (const std::optional<ZonePlace> found = PlaceOfZone(zone)) place = NamedPlace{found->place, found->city};
    // Name and place change under one lock, so no caller sees one zone's name with another's
    // place. An unknown zone clears the place.
    std::lock_guard<std::mutex> lock(mutex_);
    zone_ = std::move(zone);
    zone_place_ = std::move(place);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // The user's place wins, but the system's zone name is still passed along.
  if (user_) return Where{user_, true, zone_};
  return Where{zone_place_, false, zone_};
}

}  // namespace sun

// Cron-like texts for the parser's differential tests: a seeded generator of
// random and near-valid expressions, a fixed list of hostile ones, and a way
// to print any of them. Header only; every test that holds another reading
// of the text beside the parser's uses these same texts.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace cronkit_test {

// The text in double quotes, bytes outside printable ASCII as \xNN, for
// failure messages.
inline std::string printable(const std::string& text) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out + "\"";
}

// Texts that look like expressions often enough to reach every branch of
// the field grammar, and break them in every way the grammar cares about.
class TextGenerator {
 public:
  explicit TextGenerator(std::uint64_t seed) : rng_(seed) {}

  std::string next() {
    switch (pick(10)) {
      case 0:
        return random_bytes(pick(24));
      case 1:
        return from_alphabet(pick(30), "0123456789*?,-/ \t\n\v\f\r@");
      default:
        return expression();
    }
  }

 private:
  int pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
  bool chance(int percent) { return pick(100) < percent; }

  std::string random_bytes(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(pick(256));
    return s;
  }
  std::string from_alphabet(int n, std::string_view alphabet) {
    std::string s;
    for (int i = 0; i < n; ++i) s += alphabet[static_cast<std::size_t>(pick(static_cast<int>(alphabet.size())))];
    return s;
  }

  std::string whitespace(int min_len) {
    static constexpr std::string_view kSpaces = " \t\n\v\f\r";
    std::string s;
    const int n = min_len + pick(3);
    for (int i = 0; i < n; ++i)
      s += chance(70) ? ' ' : kSpaces[static_cast<std::size_t>(pick(static_cast<int>(kSpaces.size())))];
    return s;
  }

  std::string number() {
    if (chance(5)) return std::string(static_cast<std::size_t>(5 + pick(25)), '9');
    if (chance(5)) return std::string(static_cast<std::size_t>(1 + pick(25)), '0') + std::to_string(pick(70));
    if (chance(3)) return std::to_string(2147483640LL + pick(20));
    if (chance(3)) return std::to_string(4294967290ULL + static_cast<unsigned>(pick(20)));
    return std::to_string(pick(chance(80) ? 62 : 300));
  }

  std::string name() {
    static constexpr std::string_view kNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL",
                                                  "AUG", "SEP", "OCT", "NOV", "DEC", "SUN", "MON",
                                                  "TUE", "WED", "THU", "FRI", "SAT"};
    std::string s(kNames[pick(19)]);
    for (char& c : s)
      if (chance(30)) c = static_cast<char>(c - 'A' + 'a');
    if (chance(10)) s = from_alphabet(1 + pick(3), "ADEHNORSUYaey") + s;
    if (chance(10)) s += from_alphabet(1 + pick(3), "ADEHNORSUYaey");
    if (chance(10)) s += name();
    // A digit stuck to a name, a typo the parser must not read as a number.
    if (chance(6)) s = std::to_string(pick(10)) + s;
    if (chance(6)) s += std::to_string(pick(10));
    return s;
  }

  std::string atom() { return chance(20) ? name() : number(); }

  std::string item() {
    switch (pick(12)) {
      case 0:
        return "*";
      case 1:
        return "?";
      case 2:
      case 3:
        return atom() + "-" + atom();
      case 4:
      case 5:
        return (chance(40) ? std::string("*") : atom()) + "/" + atom();
      case 6:
        return "";
      case 7:
        return from_alphabet(1 + pick(5), "0123456789*?-/+LW#.");
      case 8:
        return atom() + std::string(1, "-/,*?"[pick(5)]) + atom() + std::string(1, "-/,*?"[pick(5)]) + atom();
      case 9:
        return random_bytes(1 + pick(3));
      default:
        return atom();
    }
  }

  std::string field() {
    std::string s = item();
    while (chance(25)) s += "," + item();
    if (chance(3)) s += ",";
    return s;
  }

  // An item that its field accepts, mostly: values near the field's range,
  // names only where names belong.
  std::string clean_item(int position) {
    static constexpr int kFirst[6] = {0, 0, 0, 1, 1, 0};
    static constexpr int kLast[6] = {59, 59, 23, 31, 12, 6};
    static constexpr std::string_view kMonths[] = {"JAN", "feb", "Mar", "APR", "may", "JUN",
                                                   "jul", "AUG", "Sep", "OCT", "nov", "DEC"};
    static constexpr std::string_view kDays[] = {"SUN", "mon", "Tue", "WED", "thu", "FRI", "sat"};
    const int first = kFirst[position];
    const int span = kLast[position] - first + 1;
    auto value = [&] {
      if (position == 4 && chance(30)) return std::string(kMonths[pick(12)]);
      if (position == 5 && chance(30)) return std::string(kDays[pick(7)]);
      std::string digits = std::to_string(first + pick(span + (chance(10) ? 2 : 0)));
      return chance(5) ? "0" + digits : digits;
    };
    switch (pick(6)) {
      case 0:
        return chance(50) ? "*" : "?";
      case 1:
        return value() + "-" + value();
      case 2:
        return (chance(50) ? std::string("*") : value()) + "/" + std::to_string(1 + pick(span + 3));
      default:
        return value();
    }
  }

  std::string clean_field(int position) {
    std::string s = clean_item(position);
    while (chance(20)) s += "," + clean_item(position);
    return s;
  }

  std::string expression() {
    static constexpr std::string_view kWords[] = {"@yearly", "@annually", "@monthly", "@weekly",
                                                  "@daily",  "@hourly",   "@Daily",   "@hourlyx"};
    const bool clean = chance(50);
    int count = 6;
    if (chance(12)) count = 3 + pick(6);
    std::string s = chance(15) ? whitespace(0) : "";
    for (int i = 0; i < count; ++i) {
      if (i > 0) s += whitespace(1);
      if (chance(2)) {
        s += kWords[pick(8)];
        continue;
      }
      // Keep the day-of-month / day-of-week rule satisfied often, so the
      // sets themselves get compared.
      if (i == 3 && chance(40)) {
        s += "?";
      } else if (i == 5 && chance(40)) {
        s += chance(50) ? "?" : "*";
      } else {
        s += clean && i < 6 && !chance(5) ? clean_field(i) : field();
      }
    }
    if (chance(15)) s += whitespace(0);
    if (!s.empty() && chance(2)) s[static_cast<std::size_t>(pick(static_cast<int>(s.size())))] = '\0';
    return s;
  }

  std::mt19937_64 rng_;
};

// Texts at the edges of the grammar: whitespace of every kind, NUL and
// high bytes, names inside words, numbers past every integer type,
// combined forms, the cross-field rules and the shorthand words.
inline const std::vector<std::string>& hostile_texts() {
  using namespace std::string_literals;
  static const std::vector<std::string> texts{
    "",
    " ",
    "      ",
    "\n\n\n\n\n\n",
    "0 0 12 * * ?",
    "0 0 12 * * ?\n",
    "\n0 0 12 * * ?",
    "\r\n0\r\n0\r\n12\r\n*\r\n*\r\n?\r\n",
    "\v0\f0\t12 * * ?\f",
    "0 0 12 * * ?\0"s,
    "0 0 1\0002 * * ?"s,
    "\0 0 0 12 * * ?"s,
    "0\x80 0 12 * * ?",
    "0 0 12 * * \xff",
    "0 0 12 * \xc3\xa9 ?",
    "0 0 12 * JANUARY ?",
    "0 0 12 ? * MONDAY",
    "0 0 12 ? * SUNMON",
    "0 0 12 ? * mOnTuE",
    "0 0 12 * jAnfeb ?",
    "0 0 12 * JUNOV ?",
    "0 0 12 * JAN1 ?",
    "0 0 12 * 1FEB ?",
    "0 0 12 ? * MON0",
    "0 0 12 ? * 5-SUN1",
    "0 0 12 * NOVJAN ?",
    "0 0 12 * DECEMBER ?",
    "0 0 12 * MAR-FEB ?",
    "0 0 12 ? * */MON",
    "0 0 12 ? * SUN/2",
    "0 0 12 ? * SAT-SUN",
    "0000000000000000000000000000005 0 12 * * ?",
    "99999999999999999999 0 12 * * ?",
    "2147483647 0 12 * * ?",
    "2147483648 0 12 * * ?",
    "0 */4294967295 12 * * ?",
    "0 */4294967296 12 * * ?",
    "0 */99999999999999999999999999 12 * * ?",
    "0 59/18446744073709551616 12 * * ?",
    "0 0/0 12 * * ?",
    "0 */00000 12 * * ?",
    "0 1-5/2 12 * * ?",
    "0 */5/2 12 * * ?",
    "0 5/* 12 * * ?",
    "0 -- 12 * * ?",
    "0 - 12 * * ?",
    "0 / 12 * * ?",
    ", 0 12 * * ?",
    ",, 0 12 * * ?",
    "*, 0 12 * * ?",
    "?,? 0 12 * * ?",
    "0,,1 0 12 * * ?",
    "0 0 12 * * ? ?",
    "0 0 12 * *",
    "0 0 12 * * ? 2030",
    "* * * * * *",
    "* * * * * ?",
    "0 0 12 *,5 * *",
    "0 0 12 */2 * *",
    "0 0 0 31 2,4 ?",
    "0 0 0 30,31 FEB ?",
    "0 0 0 29 2 ?",
    "@yearly",
    "@annually",
    "@monthly",
    "@weekly",
    "@daily",
    "@hourly",
    "  @daily\t",
    "@Daily",
    "@daily ?",
    "0 @weekly",
    "@daily@hourly",
    "@@hourly",
    "@hourlyly",
    "-1 0 12 * * ?",
    "+1 0 12 * * ?",
    "0 0 24 * * ?",
    "0 0 22-2 * * ?",
    "50-10 0 12 * * ?",
    "0 0 12 31-2 * ?",
    "0 0 12 L * ?",
    "0 0 12 ? * 7",
    "0 0 12 ? 13 *",
  };
  return texts;
}

}  // namespace cronkit_test

// Byte classes of the expression language, shared by the parser and its
// diagnosis: ASCII only, whatever the locale, as the rules are stated.
#pragma once

#include <string_view>

namespace cronkit::ascii {

// The whitespace of the ECMAScript "\s" of the reference parser's six-field
// pattern (tests/cronkit/reference/regex_parser.cpp), over bytes: space, \t,
// \n, \v, \f, \r.
constexpr bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Not empty, and ASCII digits only.
constexpr bool is_number(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_digit(c)) return false;
  return true;
}

}  // namespace cronkit::ascii

// The characters of a typed text as the diagnosis names them: UTF-8 decoded
// one code point at a time, and the invisible and look-alike characters that
// keyboards, word processors and web pages slip into cron lines, each with its
// Unicode name and the ASCII character it stands in for. Constant tables only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cronkit::characters {

// One decoded character: `size` bytes of the text; `code` is -1 for a byte
// that does not begin a well-formed UTF-8 sequence (then `size` is 1).
struct Decoded {
  std::int32_t code;
  std::size_t size;
};

// The character at `at` (< text.size()).
Decoded decode(std::string_view text, std::size_t at);

struct LookAlike {
  std::int32_t code;
  std::string_view name;   // the Unicode name, "NO-BREAK SPACE"
  std::string_view ascii;  // what to type instead: " ", "-", "" (nothing)
};

// The entry for `code`, or null: spaces, zero-width characters, dashes,
// slashes, Cyrillic and Greek letters drawn like Latin ones, and the
// full-width forms of ASCII ('７', '＊'), which are made in `full_width` and
// have no `name` there (see unicode_name).
const LookAlike* look_alike(std::int32_t code, LookAlike& full_width);

// "NO-BREAK SPACE", "FULLWIDTH DIGIT SEVEN"; empty for a character this
// table does not name.
std::string unicode_name(std::int32_t code);

// Shown as "<U+00A0>" inside quotes: it would not show as itself.
bool invisible(std::int32_t code);

// "U+00A0".
std::string code_point(std::int32_t code);

}  // namespace cronkit::characters

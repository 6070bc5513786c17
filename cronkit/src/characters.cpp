/*
 * Decodes typed text one UTF-8 character at a time and explains characters that only look like
 * ASCII ones or cannot be seen. A caller steps through the text with decode, then passes each code
 * point to look_alike, unicode_name, invisible or code_point. Look-alikes come from two constant
 * tables, except the full-width forms, which are worked out by their distance from the first one.
 * Nothing here changes shared state, so calls need no order beyond decoding first.
 */
#include "characters.h"

#include <array>
#include <span>

namespace cronkit::characters {

namespace {

// The third column is the ASCII text to type instead; where it is empty the character should
// simply be deleted. The table is scanned from end to end, so the order of its rows carries no
// meaning.
constexpr std::array<LookAlike, 32> kLookAlikes{{
    {0x00A0, "NO-BREAK SPACE", " "},
    {0x00AD, "SOFT HYPHEN", ""},
    {0x1680, "OGHAM SPACE MARK", " "},
    {0x2000, "EN QUAD", " "},
    {0x2001, "EM QUAD", " "},
    {0x2002, "EN SPACE", " "},
    {0x2003, "EM SPACE", " "},
    {0x2004, "THREE-PER-EM SPACE", " "},
    {0x2005, "FOUR-PER-EM SPACE", " "},
    {0x2006, "SIX-PER-EM SPACE", " "},
    {0x2007, "FIGURE SPACE", " "},
    {0x2008, "PUNCTUATION SPACE", " "},
    {0x2009, "THIN SPACE", " "},
    {0x200A, "HAIR SPACE", " "},
    {0x200B, "ZERO WIDTH SPACE", ""},
    {0x200C, "ZERO WIDTH NON-JOINER", ""},
    {0x200D, "ZERO WIDTH JOINER", ""},
    {0x2010, "HYPHEN", "-"},
    {0x2011, "NON-BREAKING HYPHEN", "-"},
    {0x2012, "FIGURE DASH", "-"},
    {0x2013, "EN DASH", "-"},
    {0x2014, "EM DASH", "-"},
    {0x2044, "FRACTION SLASH", "/"},
    {0x202F, "NARROW NO-BREAK SPACE", " "},
    {0x205F, "MEDIUM MATHEMATICAL SPACE", " "},
    {0x2060, "WORD JOINER", ""},
    {0x2212, "MINUS SIGN", "-"},
    {0x2215, "DIVISION SLASH", "/"},
    {0x2217, "ASTERISK OPERATOR", "*"},
    {0x3000, "IDEOGRAPHIC SPACE", " "},
    {0x3001, "IDEOGRAPHIC COMMA", ","},
    {0xFEFF, "ZERO WIDTH NO-BREAK SPACE", ""},
}};

// Cyrillic and Greek capitals and small letters drawn like Latin ones: a
// keyboard left on another layout, or a name pasted from a page, puts them
// inside month and day names ('MОN' with a Cyrillic O).
constexpr std::array<LookAlike, 40> kLetters{{
    {0x0391, "GREEK CAPITAL LETTER ALPHA", "A"},
    {0x0392, "GREEK CAPITAL LETTER BETA", "B"},
    {0x0395, "GREEK CAPITAL LETTER EPSILON", "E"},
    {0x0396, "GREEK CAPITAL LETTER ZETA", "Z"},
    {0x0397, "GREEK CAPITAL LETTER ETA", "H"},
    {0x0399, "GREEK CAPITAL LETTER IOTA", "I"},
    {0x039A, "GREEK CAPITAL LETTER KAPPA", "K"},
    {0x039C, "GREEK CAPITAL LETTER MU", "M"},
    {0x039D, "GREEK CAPITAL LETTER NU", "N"},
    {0x039F, "GREEK CAPITAL LETTER OMICRON", "O"},
    {0x03A1, "GREEK CAPITAL LETTER RHO", "P"},
    {0x03A4, "GREEK CAPITAL LETTER TAU", "T"},
    {0x03A5, "GREEK CAPITAL LETTER UPSILON", "Y"},
    {0x03A7, "GREEK CAPITAL LETTER CHI", "X"},
    {0x03BF, "GREEK SMALL LETTER OMICRON", "o"},
    {0x0405, "CYRILLIC CAPITAL LETTER DZE", "S"},
    {0x0406, "CYRILLIC CAPITAL LETTER BYELORUSSIAN-UKRAINIAN I", "I"},
    {0x0408, "CYRILLIC CAPITAL LETTER JE", "J"},
    {0x0410, "CYRILLIC CAPITAL LETTER A", "A"},
    {0x0412, "CYRILLIC CAPITAL LETTER VE", "B"},
    {0x0415, "CYRILLIC CAPITAL LETTER IE", "E"},
    {0x041A, "CYRILLIC CAPITAL LETTER KA", "K"},
    {0x041C, "CYRILLIC CAPITAL LETTER EM", "M"},
    {0x041D, "CYRILLIC CAPITAL LETTER EN", "H"},
    {0x041E, "CYRILLIC CAPITAL LETTER O", "O"},
    {0x0420, "CYRILLIC CAPITAL LETTER ER", "P"},
    {0x0421, "CYRILLIC CAPITAL LETTER ES", "C"},
    {0x0422, "CYRILLIC CAPITAL LETTER TE", "T"},
    {0x0423, "CYRILLIC CAPITAL LETTER U", "Y"},
    {0x0425, "CYRILLIC CAPITAL LETTER HA", "X"},
    {0x0430, "CYRILLIC SMALL LETTER A", "a"},
    {0x0435, "CYRILLIC SMALL LETTER IE", "e"},
    {0x043E, "CYRILLIC SMALL LETTER O", "o"},
    {0x0440, "CYRILLIC SMALL LETTER ER", "p"},
    {0x0441, "CYRILLIC SMALL LETTER ES", "c"},
    {0x0443, "CYRILLIC SMALL LETTER U", "y"},
    {0x0445, "CYRILLIC SMALL LETTER HA", "x"},
    {0x0455, "CYRILLIC SMALL LETTER DZE", "s"},
    {0x0456, "CYRILLIC SMALL LETTER BYELORUSSIAN-UKRAINIAN I", "i"},
    {0x0458, "CYRILLIC SMALL LETTER JE", "j"},
}};

// Names of the printable ASCII characters whose full-width forms are worth
// naming; the others are shown by code point alone.
std::string_view ascii_name(char c) {
  static constexpr std::string_view kDigits[10] = {"DIGIT ZERO", "DIGIT ONE", "DIGIT TWO",   "DIGIT THREE",
                                                   "DIGIT FOUR", "DIGIT FIVE", "DIGIT SIX", "DIGIT SEVEN",
                                                   "DIGIT EIGHT", "DIGIT NINE"};
  if (c >= '0' && c <= '9') return kDigits[c - '0'];
  switch (c) {
    case '*':
      return "ASTERISK";
    case '?':
      return "QUESTION MARK";
    case ',':
      return "COMMA";
    case '-':
      return "HYPHEN-MINUS";
    case '/':
      return "SOLIDUS";
    case '@':
      return "COMMERCIAL AT";
    default:
      // An empty view tells unicode_name that there is no name to give, as for full-width letters.
      return {};
  }
}

}  // namespace

// Every ill-formed case returns size 1, whatever length the lead byte announced, so a caller that
// advances by size always moves on and picks up the next good character: E2 80 41 gives two bad
// bytes, then 'A'.
Decoded decode(std::string_view text, std::size_t at) {
  // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and miss
  // the range checks below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t size = 0;
  std::int32_t code = 0;
  std::int32_t least = 0;  // the smallest code point of this length: shorter forms are ill-formed
  // C0 and C1 are left out because they could only spell code points below 0x80, and leads above
  // F4 because they would pass 0x10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return {-1, 1};
  }
  // A sequence cut off by the end of the text is rejected before its missing bytes are read.
  if (at + size > text.size()) return {-1, 1};
  for (std::size_t i = 1; i < size; ++i) {
    const unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) return {-1, 1};
    // Each continuation byte adds six bits: C2 A0 starts as 2, then 2 * 64 + 0x20 gives 0xA0.
    code = (code << 6) | (next & 0x3F);  // < 2^21
  }
  // Rejects what the lead byte alone cannot: overlong forms (E0 80 80 gives 0), surrogates (ED A0
  // 80 gives 0xD800) and values past the end of Unicode (F4 90 80 80 gives 0x110000).
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {-1, 1};
  return {code, size};
}

// U+FF01 to U+FF5E are the full-width forms of '!' to '~'.
constexpr std::int32_t kFirstFullWidth = 0xFF01;
constexpr std::int32_t kLastFullWidth = 0xFF5E;
constexpr std::string_view kFullWidthAscii =
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
// Both ranges hold 94 characters; a character lost from the string would shift every later
// full-width form to the wrong ASCII one.
static_assert(kFullWidthAscii.size() == kLastFullWidth - kFirstFullWidth + 1);

// A table hit points to constant data, but a full-width hit points to the caller's full_width, so
// that result lasts only as long as the buffer does and until it is used again.
const LookAlike* look_alike(std::int32_t code, LookAlike& full_width) {
  // No table entry lies below 0xA0, so ASCII and the -1 of an ill-formed byte leave here.
  if (code < 0xA0) return nullptr;
  if (code >= kFirstFullWidth && code <= kLastFullWidth) {
    // The name stays empty as the mark by which unicode_name knows a full-width form. U+FF17 is 22
    // places after U+FF01, which picks '7'.
    full_width = {code, {}, kFullWidthAscii.substr(static_cast<std::size_t>(code - kFirstFullWidth), 1)};
    return &full_width;
  }
  using Table = std::span<const LookAlike>;
  for (const Table table : {Table(kLookAlikes), Table(kLetters)})
    for (const LookAlike& entry : table)
      if (entry.code == code) return &entry;
  return nullptr;
}

std::string unicode_name(std::int32_t code) {
  LookAlike buffer{};
  const LookAlike* known = look_alike(code, buffer);
  if (known == nullptr) return {};
  if (!known->name.empty()) return std::string(known->name);
  // Only full-width forms get this far, and their ascii always holds exactly one character, so
  // reading the first is in bounds; table rows with an empty ascii have a name and returned above.
  const std::string_view plain = ascii_name(known->ascii[0]);
  return plain.empty() ? std::string() : "FULLWIDTH " + std::string(plain);
}

bool invisible(std::int32_t code) {
  if (code >= 0x80 && code <= 0xA0) return true;  // C1 controls and NO-BREAK SPACE
  if (code == 0x00AD || code == 0x1680 || code == 0x3000 || code == 0xFEFF) return true;
  // The gap from 0x2010 to 0x2027 is deliberate: it holds dashes, quotation marks and other
  // characters that do show.
  return (code >= 0x2000 && code <= 0x200F) || (code >= 0x2028 && code <= 0x202F) ||
         (code >= 0x205F && code <= 0x206F);
}

std::string code_point(std::int32_t code) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  // Hex digits are put in front from the lowest up, padded with zeros to four: 0xA0 becomes 00A0,
  // while 0x1F600 keeps its five. The code must not be negative.
  for (std::int32_t v = code; v > 0 || digits.size() < 4; v >>= 4) digits.insert(digits.begin(), kHex[v & 15]);
  return "U+" + digits;
}

}  // namespace cronkit::characters

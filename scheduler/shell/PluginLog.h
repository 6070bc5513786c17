// The plugin's one way to write its lines on standard output, and the guard
// that keeps exceptions out of Qt's event loop. Lines go out whole and at once:
// the host may read them through a pipe, or die without flushing its streams.
// A line is made of pieces: fixed text, which can only be a string literal,
// and text from outside (names, profile names, titles, messages), which can
// only come in wrapped by Outside and is always escaped, so no caller can let
// a name split a line or forge one.
#pragma once

#include <cstddef>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

namespace pluginlog {

// One piece of a line. Plain strings do not convert: fixed text is a literal,
// everything else goes through Outside.
class Piece {
 public:
  template <std::size_t N>
  constexpr Piece(const char (&literal)[N]) : text_(literal, N - 1), outside_(false) {}  // NOLINT: implicit on purpose

  std::string_view text() const { return text_; }
  bool outside() const { return outside_; }

 private:
  friend Piece Outside(std::string_view text);
  constexpr Piece(std::string_view text, bool outside) : text_(text), outside_(outside) {}

  std::string_view text_;
  bool outside_;
};

// Text the plugin did not write itself, escaped when the line is printed.
inline Piece Outside(std::string_view text) { return Piece(text, true); }

// Text as it goes into a line, as the host's lines have it: control characters
// (C0, DEL, C1, the Unicode line and paragraph separators) become escapes such
// as \n, \t or \x1b, a backslash becomes \\, and bytes that are not UTF-8
// become U+FFFD.
std::string Printable(std::string_view text);

// The pieces joined, outside text escaped: the line PrintLine writes.
std::string Compose(std::initializer_list<Piece> pieces);

// Writes the pieces and a line break, then flushes.
void PrintLine(std::initializer_list<Piece> pieces);
inline void PrintLine(Piece fixed) { PrintLine({fixed}); }

// Runs `f`; an exception is reported as "[LumoraSchedulerPlugin] <what> failed…"
// instead of travelling on into the caller (a slot, a queued invocation).
template <typename F>
void Guarded(Piece what, F&& f) noexcept {
  try {
    f();
  } catch (const std::exception& e) {
    try {
      PrintLine({"[LumoraSchedulerPlugin] ", what, " failed: ", Outside(e.what())});
    } catch (...) {
    }
  } catch (...) {
    try {
      PrintLine({"[LumoraSchedulerPlugin] ", what, " failed."});
    } catch (...) {
    }
  }
}

}  // namespace pluginlog

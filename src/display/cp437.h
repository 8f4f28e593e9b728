#pragma once
// Code page 437: the glyphs the screen's bytes stand for. Printable ASCII shows as itself; every
// other byte shows as its glyph, so that no byte a file name or message holds can reach a
// terminal as a control code.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"

namespace morv {

// The code point a cell's byte is drawn as. Byte 0 is a blank, as it was on the screen.
char32_t cp437ToUnicode(unsigned char byte);

// The byte that stands for a character the code page has no byte for, in names read from the host
// and in what is typed. No file name may hold it, so a name with such a character is refused
// rather than saved or opened under another spelling.
inline constexpr unsigned char kNoGlyph = '?';

// The byte a typed character stands for: printable ASCII as itself, the glyphs of bytes 128 to
// 255 as those bytes. Nothing maps to a control code, so typing a glyph such as U+2190 cannot act
// as Escape; characters without a byte give nullopt.
std::optional<unsigned char> unicodeToCp437(char32_t codePoint);

// The UTF-8 text of a byte's glyph.
std::string cp437ToUtf8(unsigned char byte);

// A UTF-8 text in code page bytes, as far as the code page has them.
struct Cp437Text {
  // The bytes of the characters converted: each one's byte (unicodeToCp437), and kNoGlyph for
  // each character without one and for each byte that is not part of valid UTF-8.
  std::string bytes;
  // The characters that have no byte, each once, in the order they first came.
  std::vector<char32_t> unmatched;
  // How many bytes were not part of valid UTF-8.
  std::size_t strayBytes = 0;
  // How many characters the whole text holds, a stray byte counting as one.
  std::size_t characters = 0;
};

// The first `most` characters of a UTF-8 text (all of them by default) in code page bytes, one
// byte for each; what has no byte is told (a control code included, as in what is typed).
Cp437Text utf8ToCp437(std::string_view utf8, std::size_t most = std::string_view::npos);

// File names are typed in code page bytes but kept by the host in UTF-8. The host's spelling of
// a typed name: bytes below 128 stay as they are, each byte above for the UTF-8 of its glyph.
std::string hostNameOfTyped(std::string_view typed);

// The bytes one would type for a host's UTF-8 name. A character the code page has no byte for (a
// control code included), and each byte that is not part of valid UTF-8, becomes kNoGlyph: the
// user sees such a name but cannot open it.
std::string typedNameOfHost(std::string_view host);

}  // namespace morv

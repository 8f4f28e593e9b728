#pragma once
// Code page 437: the glyphs the screen's bytes stand for. Printable ASCII shows as itself; every
// other byte shows as its glyph, so that no byte a file name or message holds can reach a
// terminal as a control code.

#include <optional>
#include <string>

namespace morv {

// The code point a cell's byte is drawn as. Byte 0 is a blank, as it was on the screen.
char32_t cp437ToUnicode(unsigned char byte);

// The byte a typed character stands for: printable ASCII as itself, the glyphs of bytes 128 to
// 255 as those bytes. Nothing maps to a control code, so typing a glyph such as U+2190 cannot act
// as Escape; characters without a byte give nullopt.
std::optional<unsigned char> unicodeToCp437(char32_t codePoint);

// The UTF-8 text of a byte's glyph.
std::string cp437ToUtf8(unsigned char byte);

}  // namespace morv

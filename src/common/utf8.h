#pragma once
// Reading UTF-8 one character at a time, strictly: the screen's glyphs, the JSON of reports and
// the names shown in messages all decide by the same rule what is a character and what is a
// stray byte.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace morv {

struct Utf8Character {
  std::size_t length = 0;  // in bytes, 1 to 4
  char32_t codePoint = 0;
};

// The UTF-8 character at the start of `text`; nothing when the text is empty or its first byte
// does not begin a well-formed sequence (a stray or missing continuation byte, an overlong form,
// a surrogate, a code point beyond U+10FFFF).
std::optional<Utf8Character> firstUtf8Character(std::string_view text);

// The UTF-8 bytes of a code point (one that firstUtf8Character reads back: no surrogate, at most
// U+10FFFF).
std::string utf8Of(char32_t codePoint);

// Whether the whole text is well-formed UTF-8 (the empty text is).
bool isWellFormedUtf8(std::string_view text);

// The text with each byte that is not part of a well-formed character (one U+FFFD a byte, as
// firstUtf8Character tells them apart) replaced by U+FFFD: well-formed UTF-8 whatever it held.
std::string withStrayBytesReplaced(std::string_view text);

}  // namespace morv

/*
 * Decodes and encodes UTF-8 by bit arithmetic alone. firstUtf8Character judges the sequence at the
 * front of a text; isWellFormedUtf8 and withStrayBytesReplaced walk a whole text by calling it and
 * cutting off the length it gives, so the rule for validity stands in one place. utf8Of goes the
 * other way and does not check its argument.
 */
#include "common/utf8.h"

namespace morv {

std::optional<Utf8Character> firstUtf8Character(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text.front());
  if (lead < 0x80) return Utf8Character{1, lead};
  Utf8Character character;
  char32_t least = 0;
  // 0xC0 and 0xC1 are left out: they could only begin overlong forms of code points below 0x80.
  if (lead >= 0xC2 && lead <= 0xDF) {
    character = {2, static_cast<char32_t>(lead & 0x1F)};
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    character = {3, static_cast<char32_t>(lead & 0x0F)};
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    character = {4, static_cast<char32_t>(lead & 0x07)};
    least = 0x10000;
  } else {
    return std::nullopt;
  }
  // Must come before the loop, which reads up to text[length - 1].
  if (text.size() < character.length) return std::nullopt;
  for (std::size_t i = 1; i < character.length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    character.codePoint = static_cast<char32_t>((character.codePoint << 6) | (next & 0x3Fu));
  }
  const char32_t c = character.codePoint;
  // The lead byte alone does not settle these: E0 80 80 decodes to 0, below 0x800, and F4 90 80 80
  // to 0x110000.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return character;
}

std::string utf8Of(char32_t c) {
  std::string bytes;
  if (c < 0x80) {
    bytes += static_cast<char>(c);
  } else if (c < 0x800) {
    bytes += static_cast<char>(0xC0 | (c >> 6));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    bytes += static_cast<char>(0xE0 | (c >> 12));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | (c >> 18));
    bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  }
  return bytes;
}

bool isWellFormedUtf8(std::string_view text) {
  while (!text.empty()) {
    const auto character = firstUtf8Character(text);
    if (!character) return false;
    text.remove_prefix(character->length);
  }
  return true;
}

std::string withStrayBytesReplaced(std::string_view text) {
  std::string replaced;
  replaced.reserve(text.size());
  while (!text.empty()) {
    const auto character = firstUtf8Character(text);
    // A stray byte advances by one, so a cut-off E2 82 becomes two U+FFFD.
    const std::size_t length = character ? character->length : 1;
    replaced.append(character ? text.substr(0, length) : std::string_view("\xEF\xBF\xBD"));
    text.remove_prefix(length);
  }
  return replaced;
}

}  // namespace morv

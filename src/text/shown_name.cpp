#include "text/shown_name.h"

#include <optional>

#include "common/utf8.h"

namespace morv {

namespace {

// The safe character at the start of `name`, or nothing when its first byte must be escaped.
std::optional<Utf8Character> safeCharacterAt(std::string_view name) {
  const auto character = firstUtf8Character(name);
  if (!character || unsafeToShow(character->codePoint)) return std::nullopt;
  return character;
}

bool isPlain(std::string_view name) {
  while (!name.empty()) {
    const auto character = safeCharacterAt(name);
    if (!character) return false;
    name.remove_prefix(character->length);
  }
  return true;
}

// A byte as an escaped run writes it: GNU's choice of the short escapes, octal for the rest,
// which every shell with $'...' reads.
std::string escapeOf(unsigned char byte) {
  switch (byte) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: break;
  }
  return {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
          static_cast<char>('0' + (byte & 7))};
}

}  // namespace

bool unsafeToShow(char32_t codePoint) {
  // The format characters (general category Cf) of Unicode 15, by range of code points.
  static constexpr struct {
    char32_t first;
    char32_t last;
  } kFormatCharacters[] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
      {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
      {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
      {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
      {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  };
  if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0x2028 ||
      codePoint == 0x2029) {
    return true;
  }
  for (const auto& range : kFormatCharacters) {
    if (codePoint < range.first) return false;
    if (codePoint <= range.last) return true;
  }
  return false;
}

std::string shownName(std::string_view name) {
  if (isPlain(name)) return std::string(name);
  std::string shown = "'";
  bool inEscapes = false;  // inside $'...', else inside '...'
  while (!name.empty()) {
    const auto character = safeCharacterAt(name);
    if (!character) {
      if (!inEscapes) shown += "'$'";
      inEscapes = true;
      shown += escapeOf(static_cast<unsigned char>(name.front()));
      name.remove_prefix(1);
      continue;
    }
    if (character->codePoint == '\'') {
      // Ends whichever run is open, the quote outside any, then a plain run again.
      shown += "'\\''";
      inEscapes = false;
    } else {
      if (inEscapes) shown += "''";
      inEscapes = false;
      shown.append(name.substr(0, character->length));
    }
    name.remove_prefix(character->length);
  }
  return shown + "'";
}

}  // namespace morv

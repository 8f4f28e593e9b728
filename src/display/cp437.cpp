/*
 * Converts between code page bytes, Unicode code points and UTF-8 through two glyph tables, one
 * for bytes 0-31 and one for 128-255. Going to Unicode, every byte has a glyph; going back, only
 * printable ASCII and the upper table are searched. File names pass through the same conversions,
 * one function for each direction.
 */
#include "display/cp437.h"

#include <algorithm>
#include <array>

namespace morv {
namespace {

// The glyphs of bytes 0-31; byte 0 is blank.
constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char32_t kHouse = 0x2302;  // byte 127

// The glyphs of bytes 128-255.
constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

}  // namespace

// The order of the tests keeps each table index in range: 0x80 becomes index 0 of kHigh, U+00C7.
char32_t cp437ToUnicode(unsigned char byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return kHouse;
  return kHigh[byte - 0x80];
}

// U+00E9 is found at index 2 of kHigh and gives 0x82. U+2190 and U+2302 stand only for bytes 27
// and 127, which are not searched, so they give nullopt.
std::optional<unsigned char> unicodeToCp437(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<unsigned char>(codePoint);
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == codePoint) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

std::string cp437ToUtf8(unsigned char byte) { return utf8Of(cp437ToUnicode(byte)); }

std::string hostNameOfTyped(std::string_view typed) {
  std::string host;
  for (const char c : typed) {
    const auto byte = static_cast<unsigned char>(c);
    // Low bytes are copied raw rather than by glyph, so a control code stays itself here, while
    // 0x82 becomes the two UTF-8 bytes of U+00E9.
    if (byte < 0x80) {
      host += c;
    } else {
      host += cp437ToUtf8(byte);
    }
  }
  return host;
}

Cp437Text utf8ToCp437(std::string_view utf8, std::size_t most) {
  Cp437Text text;
  for (; !utf8.empty(); ++text.characters) {
    const auto character = firstUtf8Character(utf8);
    // An invalid sequence is skipped one byte at a time, so the loop always advances and can pick
    // up the next valid character.
    utf8.remove_prefix(character ? character->length : 1);
    // Past the limit only the count goes on: three letters with a limit of 2 give two bytes but
    // characters = 3, and later unmatched or stray input is not recorded.
    if (text.characters >= most) continue;
    const auto byte = character ? unicodeToCp437(character->codePoint) : std::nullopt;
    // A real question mark gives the same byte as kNoGlyph; only unmatched and strayBytes tell
    // them apart.
    text.bytes += static_cast<char>(byte.value_or(kNoGlyph));
    if (!character) {
      ++text.strayBytes;
    } else if (!byte && std::find(text.unmatched.begin(), text.unmatched.end(),
                                  character->codePoint) == text.unmatched.end()) {
      text.unmatched.push_back(character->codePoint);
    }
  }
  return text;
}

std::string typedNameOfHost(std::string_view host) { return utf8ToCp437(host).bytes; }

}  // namespace morv

#include "display/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morv {
namespace {

TEST(Cp437, BytesShowAsTheirGlyphs) {
  const struct {
    unsigned char byte;
    char32_t glyph;
  } cases[] = {
      {0x41, U'A'},      {0x20, U' '},      {0x7E, U'~'},      {0x00, U' '},      {0x01, U'\u263A'},
      {0x1B, U'\u2190'}, {0x0A, U'\u25D9'}, {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0xB3, U'\u2502'},
      {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437ToUnicode(c.byte), c.glyph) << "byte " << int{c.byte};
  }
}

TEST(Cp437, NoByteShowsAsAControlCode) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph = cp437ToUnicode(static_cast<unsigned char>(byte));
    EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F && !(glyph >= 0x80 && glyph < 0xA0))
        << "byte " << byte;
  }
}

TEST(Cp437, TypedGlyphsOfTheUpperHalfGiveTheirBytes) {
  for (int byte = 0x80; byte < 256; ++byte) {
    const auto b = static_cast<unsigned char>(byte);
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(b)), b) << "byte " << byte;
  }
  EXPECT_EQ(unicodeToCp437(U'a'), 'a');
}

TEST(Cp437, TypedCharactersWithoutAByteOrWithAControlByteGiveNone) {
  // U+2190 is the glyph of Escape's byte: typing it must not act as Escape.
  for (const char32_t typed : {U'\u2190', U'\u263A', U'\u20AC', U'\u0080', U'\x7F', U'\x1B'}) {
    EXPECT_FALSE(unicodeToCp437(typed).has_value()) << "U+" << std::hex << int(typed);
  }
}

TEST(Cp437, Utf8OfGlyphs) {
  EXPECT_EQ(cp437ToUtf8(0x41), "A");
  EXPECT_EQ(cp437ToUtf8(0xE1), "\xC3\x9F");      // U+00DF
  EXPECT_EQ(cp437ToUtf8(0xB3), "\xE2\x94\x82");  // U+2502
}

TEST(Cp437, Utf8Characters) {
  const struct {
    const char* text;
    std::size_t length;  // 0: not well formed
    char32_t codePoint;
  } cases[] = {
      {"A", 1, U'A'},
      {"\xC3\xA9x", 2, U'\u00E9'},
      {"\xE2\x94\x82", 3, U'\u2502'},
      {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
      {"\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
      {"", 0, 0},
      {"\x80", 0, 0},              // a continuation byte first
      {"\xC3", 0, 0},              // cut short
      {"\xE2\x94", 0, 0},          // cut short
      {"\xC3x", 0, 0},             // no continuation
      {"\xC0\xAF", 0, 0},          // an overlong '/'
      {"\xE0\x80\xAF", 0, 0},      // an overlong '/'
      {"\xF0\x82\x82\xAC", 0, 0},  // an overlong euro sign
      {"\xED\xA0\x80", 0, 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
  };
  for (const auto& c : cases) {
    const auto character = firstUtf8Character(c.text);
    if (c.length == 0) {
      EXPECT_FALSE(character.has_value()) << c.text;
    } else if (!character) {
      ADD_FAILURE() << "not taken as UTF-8: " << c.text;
    } else {
      EXPECT_EQ(character->length, c.length) << c.text;
      EXPECT_EQ(character->codePoint, c.codePoint) << c.text;
    }
  }
}

// Typed names are code page bytes; the host keeps names in UTF-8.
TEST(Cp437, NameSpellingsGoBothWays) {
  EXPECT_EQ(hostNameOfTyped("caf\x82.TXT"), "caf\u00e9.TXT");
  EXPECT_EQ(typedNameOfHost("caf\u00e9.TXT"), "caf\x82.TXT");
  for (int byte = 0x20; byte < 256; ++byte) {
    if (byte == 0x7F) continue;  // refused in names
    const std::string typed(1, static_cast<char>(byte));
    EXPECT_EQ(typedNameOfHost(hostNameOfTyped(typed)), typed) << "byte " << byte;
  }
  const struct {
    const char* host;
    const char* typed;
  } unmatched[] = {
      {"bad\xFF\xC3.txt", "bad??.txt"},  // each byte that is not UTF-8 is one '?'
      {"over\xC0\xAFlong", "over??long"},
      {"tab\tname\x7F", "tab?name?"},  // no control code comes through
      {"\u20acuro", "?uro"},           // the code page has no euro sign
      {"\u263A", "?"},                 // the glyph of byte 1 stands for no typed byte
  };
  for (const auto& u : unmatched) EXPECT_EQ(typedNameOfHost(u.host), u.typed) << u.host;
}

// A UTF-8 text in code page bytes, one for each character, and what had none told: each
// character once, in order, and the stray bytes by count; only the first characters asked for
// are converted, though all are counted.
TEST(Cp437, Utf8TextsTellWhatTheCodePageLacks) {
  const Cp437Text mixed = utf8ToCp437("caf\u00e9 \u2014 \u20ac\u2014\t\xff\xc3");
  EXPECT_EQ(mixed.bytes,
            "caf\x82 ? ????"
            "?");
  EXPECT_EQ(mixed.unmatched, (std::vector<char32_t>{0x2014, 0x20AC, U'\t'}));
  EXPECT_EQ(mixed.strayBytes, 2u);
  EXPECT_EQ(mixed.characters, 12u);

  const Cp437Text cut = utf8ToCp437("\u00e9\u00e9\u2014\xff", 2);
  EXPECT_EQ(cut.bytes, "\x82\x82");
  EXPECT_TRUE(cut.unmatched.empty());
  EXPECT_EQ(cut.strayBytes, 0u);
  EXPECT_EQ(cut.characters, 4u);

  const Cp437Text empty = utf8ToCp437("");
  EXPECT_EQ(empty.bytes, "");
  EXPECT_EQ(empty.characters, 0u);
  // Every byte the typed names may hold comes back from its glyph.
  for (int byte = 0x20; byte < 256; ++byte) {
    if (byte == 0x7F) continue;
    const auto b = static_cast<unsigned char>(byte);
    EXPECT_EQ(utf8ToCp437(cp437ToUtf8(b)).bytes, std::string(1, static_cast<char>(b)));
  }
}

}  // namespace
}  // namespace morv

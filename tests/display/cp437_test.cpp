#include "display/cp437.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace morv

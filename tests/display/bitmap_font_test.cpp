#include "display/bitmap_font.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "display/framebuffer.h"
#include "display/screen.h"

namespace morv {
namespace {

bool blank(const GlyphRows& rows) {
  for (const std::uint8_t row : rows) {
    if (row != 0) return false;
  }
  return true;
}

// A sheet that slipped by a column or a row would give two signs the same glyph or an empty one.
TEST(BitmapFont, EveryPrintableSignHasAGlyphOfItsOwnThatKeepsClearOfTheNextLine) {
  std::set<GlyphRows> seen;
  for (int ch = 33; ch <= 126; ++ch) {
    const GlyphRows& rows = glyphOf(static_cast<unsigned char>(ch));
    EXPECT_FALSE(blank(rows)) << static_cast<char>(ch);
    EXPECT_TRUE(seen.insert(rows).second) << static_cast<char>(ch) << " looks like another sign";
    // Rows 0, 1 and 13 and the right column stay blank, so that text on adjacent rows and
    // columns does not run together.
    EXPECT_EQ(rows[0] | rows[1] | rows[13], 0) << static_cast<char>(ch);
    for (const std::uint8_t row : rows) EXPECT_EQ(row & 1, 0) << static_cast<char>(ch);
  }
  EXPECT_TRUE(blank(glyphOf(' ')));
  // A few pixels where the letters are recognised by: the bar of the T, the stem of the 1, the
  // descender of the g.
  EXPECT_EQ(glyphOf('T')[2], 0xFC);
  EXPECT_EQ(glyphOf('1')[10], 0x7E);
  EXPECT_NE(glyphOf('g')[12], 0);
  EXPECT_EQ(glyphOf('a')[12], 0);
}

TEST(BitmapFont, BytesWithoutAGlyphShowAsOneBox) {
  const GlyphRows& box = glyphOf(0);
  EXPECT_FALSE(blank(box));
  for (const int ch : {1, 31, 127, 128, 200, 255}) {
    EXPECT_EQ(glyphOf(static_cast<unsigned char>(ch)), box) << ch;
  }
  EXPECT_NE(glyphOf('0'), box);
}

// The pixels of the cell at (row, column) as a glyph, a pixel set where it has `colour`.
GlyphRows cellPixels(const Framebuffer& picture, int row, int column, int colour) {
  GlyphRows rows{};
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      if (picture.pixel((column - 1) * 8 + x, (row - 1) * 14 + y) == colour) {
        rows[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
      }
    }
  }
  return rows;
}

GlyphRows inverse(GlyphRows rows) {
  for (std::uint8_t& row : rows) row = static_cast<std::uint8_t>(~row);
  return rows;
}

TEST(DrawOverlayText, TextCellsBecomeTheirGlyphsOnTheCellBackgroundAndTheRestStays) {
  Framebuffer picture;
  picture.clear(2);
  Screen overlay;
  overlay.setColours(15, 1);
  overlay.clear();
  overlay.moveCursor(1, 25);
  overlay.printItem("Ab c", Ending::None);
  overlay.moveCursor(25, 78);
  overlay.printItem("xyz", Ending::None);
  drawOverlayText(picture, overlay);

  EXPECT_EQ(cellPixels(picture, 1, 25, 15), glyphOf('A'));
  EXPECT_EQ(cellPixels(picture, 1, 25, 1), inverse(glyphOf('A')));
  EXPECT_EQ(cellPixels(picture, 1, 26, 15), glyphOf('b'));
  // The blank between two words hides the picture; the cells before and after the text do not.
  EXPECT_EQ(cellPixels(picture, 1, 27, 1), inverse(glyphOf(' ')));
  EXPECT_EQ(cellPixels(picture, 1, 24, 2)[5], 0xFF);
  EXPECT_EQ(cellPixels(picture, 1, 29, 2)[5], 0xFF);
  // The last cell of the screen ends at the picture's last pixel.
  EXPECT_EQ(cellPixels(picture, 25, 80, 15), glyphOf('z'));
  EXPECT_EQ(picture.pixel(639, 349), 1);
  EXPECT_EQ(picture.pixel(639, 336), 1);
  EXPECT_EQ(picture.pixel(639, 335), 2);
}

}  // namespace
}  // namespace morv

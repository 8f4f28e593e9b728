#include "host/png_image.h"

#include <gtest/gtest.h>

#include <string>

#include "display/bitmap_font.h"
#include "display/framebuffer.h"
#include "display/screen.h"
#include "support/decoded_png.h"

namespace morv {
namespace {

TEST(PngImage, TheWholePictureInItsSixteenColoursWithTheTextOnTop) {
  Framebuffer picture;
  picture.clear(1);
  // One pixel of every colour along the bottom row, and the corners.
  for (int c = 0; c < 16; ++c) picture.setPixel(100 + c, 349, c);
  picture.setPixel(0, 0, 15);
  picture.setPixel(639, 0, 14);
  Screen overlay;
  overlay.setColours(15, 1);
  overlay.clear();
  overlay.moveCursor(12, 40);
  overlay.printItem("8", Ending::None);

  const std::string bytes = encodePng(picture, overlay);
  ASSERT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
  const test::DecodedPng png = test::decodePng(bytes);
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 350u);
  EXPECT_TRUE(png.colourMapped);
  EXPECT_EQ(png.colourMapEntries, 16u);
  ASSERT_EQ(png.pixels.size(), 640u * 350u);
  for (int c = 0; c < 16; ++c) EXPECT_EQ(png.at(100 + c, 349), textPalette()[c]) << c;
  EXPECT_EQ(png.at(0, 0), (Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(png.at(639, 0), (Rgb{0xFF, 0xFF, 0x55}));
  EXPECT_EQ(png.at(1, 0), (Rgb{0x00, 0x00, 0xAA}));
  // The 8 in its cell: x 312 to 319, y 154 to 167.
  const GlyphRows& eight = glyphOf('8');
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      const bool set = (eight[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
      EXPECT_EQ(png.at(312 + x, 154 + y), textPalette()[set ? 15 : 1]) << x << "," << y;
    }
  }
  // The picture given is not changed by the text, and the same picture gives the same bytes.
  EXPECT_EQ(picture.pixel(315, 160), 1);
  EXPECT_EQ(encodePng(picture, overlay), bytes);
}

TEST(PngImage, PaletteIsTheTextPaletteOfAColourDisplay) {
  EXPECT_EQ(textPalette()[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(textPalette()[1], (Rgb{0, 0, 0xAA}));
  EXPECT_EQ(textPalette()[6], (Rgb{0xAA, 0x55, 0}));
  EXPECT_EQ(textPalette()[8], (Rgb{0x55, 0x55, 0x55}));
  EXPECT_EQ(textPalette()[14], (Rgb{0xFF, 0xFF, 0x55}));
  EXPECT_EQ(textPalette()[15], (Rgb{0xFF, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace morv

/*
 * Holds a picture of one-byte shades, stored row by row, and draws filled rectangles and font text
 * into it. Both kinds of drawing go through set, which drops pixels outside the picture, so shapes
 * and text may overlap its edges.
 */
#include "display/grey_picture.h"

#include <cstddef>

#include "display/bitmap_font.h"

namespace morv {

GreyPicture::GreyPicture(int width, int height, std::uint8_t shade)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), shade) {}

// Unlike set, this makes no range check: the caller must pass a position inside the picture.
std::uint8_t GreyPicture::pixel(int x, int y) const {
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(x)];
}

void GreyPicture::set(int x, int y, std::uint8_t shade) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
          static_cast<std::size_t>(x)] = shade;
}

void GreyPicture::fill(int x, int y, int w, int h, std::uint8_t shade) {
  for (int row = y; row < y + h; ++row) {
    for (int column = x; column < x + w; ++column) set(column, row, shade);
  }
}

void GreyPicture::drawText(int x, int y, std::string_view text, std::uint8_t shade) {
  for (const char c : text) {
    const GlyphRows& glyph = glyphOf(static_cast<unsigned char>(c));
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int bit = 0; bit < kGlyphWidth; ++bit) {
        // Bit 7 is the leftmost pixel, so the mask moves right with the column; clear bits leave
        // the picture beneath untouched.
        if ((glyph[static_cast<std::size_t>(row)] & (0x80 >> bit)) != 0) {
          set(x + bit, y + row, shade);
        }
      }
    }
    x += kGlyphWidth;
  }
}

}  // namespace morv

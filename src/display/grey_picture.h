#pragma once
// A picture of any size in shades of grey, 0 black to 255 white, with text in the program's own
// font: for pictures that are not the graphics screen, such as the orbit diagram.

#include <cstdint>
#include <string_view>
#include <vector>

namespace morv {

class GreyPicture final {
 public:
  // width x height pixels of `shade`; both 1 or more.
  GreyPicture(int width, int height, std::uint8_t shade);

  int width() const { return width_; }
  int height() const { return height_; }
  // Row 0 at the top, column 0 at the left.
  std::uint8_t pixel(int x, int y) const;
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

  // Sets a pixel; one outside the picture is dropped, as are the parts outside below.
  void set(int x, int y, std::uint8_t shade);
  // The rectangle of w x h pixels whose top left corner is x, y.
  void fill(int x, int y, int w, int h, std::uint8_t shade);
  // The text's glyphs (display/bitmap_font.h) set in `shade`, the first's top left corner at x, y
  // and each kGlyphWidth pixels to the right of the one before; the pixels between are kept.
  void drawText(int x, int y, std::string_view text, std::uint8_t shade);

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace morv

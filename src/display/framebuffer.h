#pragma once
// The graphics screen as a model: 640 x 350 pixels in the 16 colours of the text palette, with a
// logical coordinate window, points and lines. Text shown over it is an ordinary Screen; renderers
// read the pixels and draw the text on top.

#include <cstdint>
#include <optional>
#include <vector>

#include "display/screen.h"

namespace morv {

struct PixelPoint {
  int x = 0;  // column, 0 at the left
  int y = 0;  // row, 0 at the top
  bool operator==(const PixelPoint&) const = default;
};

class Framebuffer final {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 350;

  // Every pixel in colour 0; the window is the pixel grid itself (see setWindow).
  Framebuffer();
  Framebuffer(const Framebuffer&) = default;
  Framebuffer& operator=(const Framebuffer&) = default;

  // Every pixel in the colour, which becomes the background: the colour of pixels that count as
  // not set. Colours are taken by their low four bits (16 to 31, the blinking text colours, are
  // drawn as 0 to 15). The window is kept.
  void clear(int colour);

  // Logical coordinates from now on: x0 at the left edge (pixel column 0), x1 at the right edge
  // (column 639), y0 at the bottom edge (row 349) and y1 at the top edge (row 0), so that y grows
  // upwards when y1 > y0; positions between are scaled linearly and rounded to the nearest pixel,
  // halves to even. Either pair may run backwards (the initial window is (0, 349)-(639, 0), the
  // pixel grid with y growing downwards). Throws std::invalid_argument when an edge is not finite
  // or an edge pair is equal; the window is then unchanged.
  void setWindow(float x0, float y0, float x1, float y1);

  // The pixel a logical position falls on, or nullopt when it falls outside the picture or is not
  // finite.
  std::optional<PixelPoint> pixelAt(float x, float y) const;

  // Sets the pixel a logical position falls on; a position outside the picture draws nothing.
  void plot(float x, float y, int colour);

  // A straight line of pixels between the pixels the two logical ends fall on, both ends included.
  // The parts outside the picture are not drawn; an end that is not finite draws nothing.
  void line(float xa, float ya, float xb, float yb, int colour);

  // The colour (0 to 15) of the pixel at column x, row y. Throws std::out_of_range outside the
  // picture.
  std::uint8_t pixel(int x, int y) const;
  // Sets the pixel at column x, row y to the colour (by its low four bits), whatever the window.
  // Throws std::out_of_range outside the picture.
  void setPixel(int x, int y, int colour);
  // The colour of the last clear().
  std::uint8_t background() const { return background_; }
  // Changes on every drawing operation, so that a renderer can skip an unchanged picture.
  std::uint64_t version() const { return version_; }

  bool operator==(const Framebuffer& other) const { return pixels_ == other.pixels_; }

 private:
  struct Mapped {
    double x;
    double y;
  };
  // The logical positions of an axis beyond which a position lies two pixels or more outside
  // the picture, whatever the rounding.
  struct Reach {
    double low;
    double high;
    bool beyond(double v) const { return !(v >= low && v <= high); }
  };
  static Reach reachOf(double origin, double span, int pixels);
  Mapped map(float x, float y) const;
  void put(int x, int y, std::uint8_t colour) {
    pixels_[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] = colour;
  }

  std::vector<std::uint8_t> pixels_;
  std::uint8_t background_ = 0;
  // Per axis, pixel = (logical - origin) * (pixels - 1) / span.
  double originX_ = 0;
  double spanX_ = kWidth - 1;
  double originY_ = 0;
  double spanY_ = kHeight - 1;
  Reach reachX_ = reachOf(0, kWidth - 1, kWidth);
  Reach reachY_ = reachOf(0, kHeight - 1, kHeight);
  std::uint64_t version_ = 0;
};

// Whether the overlay's text hides the picture at a cell (row and column from 1): a character that
// is not blank does, and so does a single blank between two such characters, the space between
// the words of a line.
bool overlayHides(const Screen& overlay, int row, int column);

}  // namespace morv

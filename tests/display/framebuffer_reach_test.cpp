#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "display/framebuffer.h"

namespace morv {
namespace {

// The pixel of a position by the mapping rule alone: scaled linearly between the edges' pixel
// centres, rounded half to even, kept when it lies on the picture.
std::optional<int> byTheRule(double v, double first, double last, int pixels) {
  const double p = std::nearbyint((v - first) * (pixels - 1) / (last - first));
  if (!(p >= 0 && p <= pixels - 1)) return std::nullopt;
  return static_cast<int>(p);
}

// Positions are told to be outside before they are mapped; that must never cut off one that the
// rule puts on the picture. A sweep across every edge, within a few pixels of it, of windows
// running either way.
TEST(FramebufferReach, PositionsNearTheEdgesFallWhereTheMappingRuleSays) {
  const struct {
    float left, bottom, right, top;
  } windows[] = {{0, 0, 17, 500},   {-1, 0, 20, 10000},       {0, 349, 639, 0},  {10, 0, 0, 10},
                 {0, 0, 1278, 349}, {-3e5f, -7, 2e5f, 1e-3f}, {0, 0, 0.5f, 0.5f}};
  for (const auto& w : windows) {
    Framebuffer f;
    f.setWindow(w.left, w.bottom, w.right, w.top);
    const float spanX = w.right - w.left;
    const float spanY = w.top - w.bottom;
    // From four pixels before one edge to four pixels past the other, in steps of a tenth of a
    // pixel, on each axis with the other at its middle.
    for (int step = -40; step <= 10 * 639 + 40;
         step += step < 40 || step > 10 * 639 - 40 ? 1 : 97) {
      const auto x = static_cast<float>(w.left + spanX * (step / 6390.0));
      const float midY = w.bottom + spanY / 2;
      const std::optional<PixelPoint> at = f.pixelAt(x, midY);
      const std::optional<int> column = byTheRule(x, w.left, w.right, Framebuffer::kWidth);
      ASSERT_EQ(at.has_value(), column.has_value()) << "x " << x << " in " << w.left;
      if (at) {
        EXPECT_EQ(at->x, *column);
      }
    }
    for (int step = -40; step <= 10 * 349 + 40;
         step += step < 40 || step > 10 * 349 - 40 ? 1 : 53) {
      const auto y = static_cast<float>(w.bottom + spanY * (step / 3490.0));
      const float midX = w.left + spanX / 2;
      const std::optional<PixelPoint> at = f.pixelAt(midX, y);
      const std::optional<int> row = byTheRule(y, w.top, w.bottom, Framebuffer::kHeight);
      ASSERT_EQ(at.has_value(), row.has_value()) << "y " << y << " in " << w.bottom;
      if (at) {
        EXPECT_EQ(at->y, *row);
      }
    }
  }
}

// A line with both ends beyond one edge draws nothing; one that crosses the picture from beyond
// two opposite edges draws its part on it.
TEST(FramebufferReach, LinesBeyondOneEdgeDrawNothingAndThoseAcrossStillDraw) {
  Framebuffer f;
  f.clear(1);
  f.setWindow(-1, 0, 20, 10000);
  f.line(-0.25f, 20000, 0.25f, 20000, 15);
  f.line(-50, 5, -40, 9000, 15);
  for (int y = 0; y < Framebuffer::kHeight; ++y) {
    for (int x = 0; x < Framebuffer::kWidth; ++x) ASSERT_EQ(f.pixel(x, y), 1) << x << "," << y;
  }
  f.line(-50, 5000, 70, 5000, 15);
  EXPECT_EQ(f.pixel(0, 174), 15);
  EXPECT_EQ(f.pixel(639, 174), 15);
}

}  // namespace
}  // namespace morv

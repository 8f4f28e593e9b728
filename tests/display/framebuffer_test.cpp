#include "display/framebuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

namespace morv {
namespace {

constexpr int kW = Framebuffer::kWidth;
constexpr int kH = Framebuffer::kHeight;

// The pixels not in the background colour, as (column, row).
std::set<std::pair<int, int>> setPixels(const Framebuffer& f) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // A pixel drawn in the colour of the last clear is not listed, so a test that relies on this
      // set must draw in another colour.
      if (f.pixel(x, y) != f.background()) out.insert({x, y});
    }
  }
  return out;
}

TEST(Framebuffer, ClearFillsWithTheLowFourBitsOfTheColourWhichBecomesTheBackground) {
  Framebuffer f;
  EXPECT_EQ(f.pixel(0, 0), 0);
  EXPECT_EQ(f.background(), 0);
  f.clear(17);  // blinking blue is drawn blue
  EXPECT_EQ(f.background(), 1);
  EXPECT_EQ(f.pixel(0, 0), 1);
  EXPECT_EQ(f.pixel(kW - 1, kH - 1), 1);
  EXPECT_TRUE(setPixels(f).empty());
  EXPECT_THROW(f.pixel(kW, 0), std::out_of_range);
  EXPECT_THROW(f.pixel(0, -1), std::out_of_range);
}

// A column is (x - x0) * 639 / (x1 - x0), a row (y1 - y) * 349 / (y1 - y0). In the window (0,
// 0)-(17, 500), x = 16 gives 16 * 639 / 17 = 601.4 and y = 1 gives 499 * 349 / 500 = 348.3, hence
// pixel (601, 348).
TEST(Framebuffer, WindowMapsLogicalPositionsOntoPixelsWithYGrowingUpwards) {
  const struct {
    float x0, y0, x1, y1;  // the window
    float x, y;
    std::optional<PixelPoint> expected;
  } cases[] = {
      {0, 349, 639, 0, 5, 7, PixelPoint{5, 7}},           // the initial window: the pixel grid
      {0, 0, 17, 500, 0, 0, PixelPoint{0, kH - 1}},       // bottom left
      {0, 0, 17, 500, 17, 500, PixelPoint{kW - 1, 0}},    // top right
      {0, 0, 17, 500, 16, 1, PixelPoint{601, 348}},       // 601.4, 348.3
      {0, 0, 17, 500, 1, 250, PixelPoint{38, 174}},       // 37.6, 174.5: halves to even
      {-1, 0, 20, 10000, 0.25f, 1, PixelPoint{38, 349}},  // 38.04, 348.97
      {0, 0, 1278, 349, 1, 0, PixelPoint{0, kH - 1}},     // 0.5 goes to 0
      {0, 0, 1278, 349, 3, 0, PixelPoint{2, kH - 1}},     // 1.5 goes to 2
      {10, 0, 0, 10, 10, 10, PixelPoint{0, 0}},           // x running backwards
      {0, 0, 17, 500, 18, 0, std::nullopt},               // right of the picture
      {0, 0, 17, 500, 1, 501, std::nullopt},              // above it
      {0, 0, 17, 500, -0.05f, 0, std::nullopt},           // -1.9 rounds outside
      {0, 0, 17, 500, 1, std::numeric_limits<float>::infinity(), std::nullopt},
      {0, 0, 17, 500, std::nanf(""), 1, std::nullopt},
  };
  for (const auto& c : cases) {
    Framebuffer f;
    f.setWindow(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(f.pixelAt(c.x, c.y), c.expected)
        << "window (" << c.x0 << ", " << c.y0 << ")-(" << c.x1 << ", " << c.y1 << ") at (" << c.x
        << ", " << c.y << ")";
  }
}

TEST(Framebuffer, AWindowWithoutWidthOrHeightIsRefusedAndTheOldOneKept) {
  const float inf = std::numeric_limits<float>::infinity();
  const float cases[][4] = {
      {0, 0, 0, 500}, {0, 5, 17, 5}, {std::nanf(""), 0, 17, 500}, {0, 0, 17, inf}};
  for (const auto& c : cases) {
    Framebuffer f;
    f.setWindow(0, 0, 17, 500);
    EXPECT_THROW(f.setWindow(c[0], c[1], c[2], c[3]), std::invalid_argument);
    // (17, 500) is the top right corner of the first window; a refused call that had stored its
    // values before throwing would move or lose it.
    EXPECT_EQ(f.pixelAt(17, 500), (PixelPoint{kW - 1, 0}));
  }
}

TEST(Framebuffer, PlotSetsOnePixelAndAPositionOutsideDrawsNothing) {
  Framebuffer f;
  f.clear(1);
  f.setWindow(0, 0, 17, 500);
  f.plot(16, 1, 15);
  f.plot(16, 1000, 15);  // a count above the window
  f.plot(-3, 1, 15);
  f.plot(3, 2, 31);  // blinking white is drawn white
  EXPECT_EQ(setPixels(f), (std::set<std::pair<int, int>>{{601, 348}, {113, 348}}));
  EXPECT_EQ(f.pixel(601, 348), 15);
  EXPECT_EQ(f.pixel(113, 348), 15);
}

TEST(Framebuffer, VersionChangesWithEveryDrawingOperation) {
  Framebuffer f;
  std::uint64_t last = f.version();
  const auto changed = [&] {
    const bool result = f.version() != last;
    last = f.version();
    return result;
  };
  // The picture already is colour 0 throughout, yet the version must change: it follows drawing
  // operations, not differences in pixels.
  f.clear(0);
  EXPECT_TRUE(changed());
  f.plot(1, 1, 2);
  EXPECT_TRUE(changed());
  f.line(1, 1, 5, 5, 2);
  EXPECT_TRUE(changed());
  f.setWindow(0, 0, 1, 1);
  (void)f.pixelAt(0, 0);
  (void)f.pixel(0, 0);
  EXPECT_FALSE(changed());
}

// Lines in the initial window, whose logical positions are the pixels.
TEST(Framebuffer, LineSetsTheStraightestPixelsBetweenItsEndsBothIncluded) {
  // The longer axis advances by one pixel and the other coordinate is rounded. From (0, 0) to (2,
  // 5), rows 0 to 5 have ideal columns 0, 0.4, 0.8, 1.2, 1.6 and 2, which give 0, 0, 1, 1, 2 and
  // 2.
  const struct {
    float xa, ya, xb, yb;
    std::set<std::pair<int, int>> expected;
  } cases[] = {
      {10, 5, 14, 5, {{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}}},
      {14, 5, 10, 5, {{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}}},
      {3, 3, 3, 3, {{3, 3}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      {7, 2, 7, -1, {{7, 0}, {7, 1}, {7, 2}}},               // cut at the top edge
      {0.4f, 0, 2.6f, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},  // ends rounded first
  };
  for (const auto& c : cases) {
    Framebuffer f;
    f.line(c.xa, c.ya, c.xb, c.yb, 14);
    EXPECT_EQ(setPixels(f), c.expected)
        << "(" << c.xa << ", " << c.ya << ")-(" << c.xb << ", " << c.yb << ")";
    for (const auto& [x, y] : c.expected) EXPECT_EQ(f.pixel(x, y), 14);
  }
}

TEST(Framebuffer, ALongOrSteepLineHasOnePixelPerStepOfItsLongerAxis) {
  Framebuffer f;
  f.line(20, 300, 25, 10, 9);
  const auto pixels = setPixels(f);
  // Rows 10 to 300 are 291 rows, so 291 pixels on 291 distinct rows leave exactly one pixel per
  // row.
  EXPECT_EQ(pixels.size(), 291u);
  std::set<int> rows;
  for (const auto& [x, y] : pixels) {
    rows.insert(y);
    const double ideal = 20 + 5.0 * (300 - y) / 290;  // the true line's column on that row
    // On row 155 the ideal column is exactly 22.5, so 22 and 23 both pass; the 1e-9 absorbs
    // rounding in the double arithmetic.
    EXPECT_LE(std::abs(x - ideal), 0.5 + 1e-9) << "row " << y;
  }
  EXPECT_EQ(rows.size(), 291u);
  EXPECT_EQ(pixels.count({20, 300}), 1u);
  EXPECT_EQ(pixels.count({25, 10}), 1u);
}

TEST(Framebuffer, LinesFarOutsideAreCutToThePictureAndKeepTheirPlaceOnIt) {
  Framebuffer f;
  f.line(-1e6f, 100, 1e6f, 100, 3);
  std::set<std::pair<int, int>> row100;
  for (int x = 0; x < kW; ++x) row100.insert({x, 100});
  EXPECT_EQ(setPixels(f), row100);

  Framebuffer diagonal;
  diagonal.line(-1000, -1000, 2000, 2000, 3);
  std::set<std::pair<int, int>> expected;
  // The line leaves through the bottom edge at (349, 349), well before it could reach the right
  // edge.
  for (int i = 0; i < kH; ++i) expected.insert({i, i});
  EXPECT_EQ(setPixels(diagonal), expected);

  // The second line stays left of the picture at huge coordinates; the third starts on the
  // picture, but its infinite end must keep all of it from being drawn.
  Framebuffer missed;
  missed.line(-50, -10, 700, -1, 3);  // above the picture all the way
  missed.line(-1e30f, 5, -1e29f, 7, 3);
  missed.line(0, 0, std::numeric_limits<float>::infinity(), 0, 3);
  EXPECT_TRUE(setPixels(missed).empty());
}

// A dash of the distribution view's section 2: (v - 0.25, c)-(v + 0.25, c).
TEST(Framebuffer, DashInTheSection2WindowStandsOverItsValue) {
  // One unit of x is 639 / 21 = 30.4 pixels here, so a dash half a unit long covers 16 columns,
  // counting both ends.
  Framebuffer f;
  f.setWindow(-1, 0, 20, 10000);
  f.line(-0.25f, 1, 0.25f, 1, 15);
  f.line(0.75f, 1, 1.25f, 1, 15);
  std::set<std::pair<int, int>> expected;
  for (int x = 23; x <= 38; ++x) expected.insert({x, kH - 1});  // 22.8 to 38.0
  for (int x = 53; x <= 68; ++x) expected.insert({x, kH - 1});  // 53.3 to 68.5
  EXPECT_EQ(setPixels(f), expected);
}

// Row 1 holds 1234 in columns 25 to 28, a blank in 29, Consecutive in 30 to 40, blanks in 41 and
// 42, and Values in 43 to 48. A blank hides the picture only with text on both sides, so 29 does
// and 41 and 42 do not. Column 80 has no right-hand neighbour.
TEST(OverlayHides, TextAndTheSingleBlanksBetweenItsWordsHideThePicture) {
  Screen overlay;
  overlay.moveCursor(1, 25);
  overlay.printItem("1234 Consecutive  Values", Ending::None);  // two blanks before "Values"
  overlay.moveCursor(2, 79);
  overlay.printItem("a", Ending::None);
  overlay.moveCursor(3, 1);
  overlay.printItem("b c", Ending::None);
  const struct {
    int row, column;
    bool hides;
  } cases[] = {
      {1, 24, false}, {1, 25, true}, {1, 29, true},  {1, 30, true},  {1, 41, false},
      {1, 42, false}, {1, 43, true}, {1, 49, false}, {2, 78, false}, {2, 79, true},
      {2, 80, false}, {3, 2, true},  {3, 4, false},  {5, 40, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(overlayHides(overlay, c.row, c.column), c.hides) << c.row << ", " << c.column;
  }
}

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

#include "batch/orbit_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace morv {
namespace {

std::vector<std::string> labels(const std::vector<ScaleTick>& ticks) {
  std::vector<std::string> all;
  for (const ScaleTick& tick : ticks) all.push_back(tick.label);
  return all;
}

TEST(OrbitPicture, ScalesTakeRoundValuesAsManyAsTheirLabelsLeaveRoomFor) {
  const struct {
    double low;
    double high;
    int length;
    bool across;
    bool whole;
    std::vector<std::string> labels;
  } cases[] = {
      {20, 60, 800, true, false, {"20", "25", "30", "35", "40", "45", "50", "55", "60"}},
      {0,
       1,
       600,
       false,
       false,
       {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}},
      {0,
       0.02,
       800,
       true,
       false,
       {"0.000", "0.002", "0.004", "0.006", "0.008", "0.010", "0.012", "0.014", "0.016", "0.018",
        "0.020"}},
      // Too little room for ten: fewer, further apart.
      {0, 1, 100, false, false, {"0.0", "0.5", "1.0"}},
      {20, 60, 120, true, false, {"20", "40", "60"}},
      // Whole values: no tick between two.
      {0.5, 3.5, 600, false, true, {"1", "2", "3"}},
      {2, 400, 800, true, true, {"50", "100", "150", "200", "250", "300", "350", "400"}},
      {-1,
       1,
       800,
       true,
       false,
       {"-1.0", "-0.8", "-0.6", "-0.4", "-0.2", "0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
      // Two doubles side by side: the scale still ends.
      {1, 1.0000000000000002, 800, true, false, {"1.0000000000000000", "1.0000000000000002"}},
      {0, 4e-300, 200, true, false, {"0", "2e-300", "4e-300"}},
  };
  for (const auto& c : cases) {
    const std::vector<ScaleTick> ticks = scaleTicks(c.low, c.high, c.length, c.across, c.whole);
    EXPECT_EQ(labels(ticks), c.labels) << c.low << ".." << c.high << " in " << c.length;
    for (const ScaleTick& tick : ticks) {
      EXPECT_GE(tick.at, -1e-9);
      EXPECT_LE(tick.at, 1 + 1e-9);
    }
  }
}

TEST(OrbitPicture, EachHitIsInkInItsPixelAndTheMostIsBlack) {
  OrbitDiagram diagram;
  diagram.columns = 20;
  diagram.bins = 16;
  diagram.hits.assign(20 * 16, 0);
  diagram.hits[3 * 16 + 0] = 1000;  // column 3, the foot
  diagram.hits[7 * 16 + 15] = 1;    // column 7, the top
  diagram.hits[9 * 16 + 5] = 30;
  const OrbitAxes axes{.caption = "X",
                       .keyName = "R",
                       .valueName = "X / M",
                       .keyFrom = 0,
                       .keyTo = 1,
                       .valueLow = 0,
                       .valueHigh = 1};
  const GreyPicture picture = drawOrbitPicture(diagram, 16, axes);
  ASSERT_EQ(picture.width(), 20 + kOrbitLeft + kOrbitRight);
  ASSERT_EQ(picture.height(), 16 + kOrbitTop + kOrbitBottom);
  const auto at = [&](int column, int bin) {
    return picture.pixel(kOrbitLeft + column, kOrbitTop + 15 - bin);
  };
  for (int column = 0; column < 20; ++column) {
    for (int bin = 0; bin < 16; ++bin) {
      const std::uint64_t hits =
          diagram.hitsAt(static_cast<std::size_t>(column), static_cast<std::size_t>(bin));
      EXPECT_EQ(at(column, bin) == 255, hits == 0) << column << " " << bin;
    }
  }
  EXPECT_EQ(at(3, 0), 0);
  // More hits, more ink; a single hit still shows.
  EXPECT_LT(at(9, 5), at(7, 15));
  EXPECT_LE(at(7, 15), 255 - 48);
}

TEST(OrbitPicture, FewerBinsThanRowsAreBandsAndMoreAreAddedTogether) {
  OrbitDiagram diagram;
  diagram.columns = 2;
  diagram.bins = 4;
  diagram.hits = {5, 0, 0, 0, 0, 0, 0, 5};
  const OrbitAxes axes{.valueLow = 0.5, .valueHigh = 4.5, .valueWhole = true};
  const GreyPicture bands = drawOrbitPicture(diagram, 16, axes);
  for (int row = 0; row < 16; ++row) {
    const int y = kOrbitTop + 15 - row;
    EXPECT_EQ(bands.pixel(kOrbitLeft, y) == 0, row < 4) << row;
    EXPECT_EQ(bands.pixel(kOrbitLeft + 1, y) == 0, row >= 12) << row;
  }
  // Two bins a row: the foot row of column 0 and the top row of column 1.
  const GreyPicture added = drawOrbitPicture(diagram, 2, axes);
  EXPECT_EQ(added.pixel(kOrbitLeft, kOrbitTop + 1), 0);
  EXPECT_EQ(added.pixel(kOrbitLeft, kOrbitTop), 255);
  EXPECT_EQ(added.pixel(kOrbitLeft + 1, kOrbitTop), 0);
}

// More bins than rows, not a whole number of them a row (1,000 values of d1 on 600 rows): a row
// that adds two bins is shaded as dense as one that holds one, so an even spread is one grey
// rather than stripes.
TEST(OrbitPicture, RowsOfUnequalBinsShadeTheSameDensityAlike) {
  OrbitDiagram diagram;
  diagram.columns = 16;
  diagram.bins = 1000;
  diagram.hits.assign(16 * 1000, 100);
  // The darkest a column of its own, so that the even spread is a grey.
  std::fill(diagram.hits.begin(), diagram.hits.begin() + 1000, 100000);
  const OrbitAxes axes{.valueLow = 0.5, .valueHigh = 1000.5, .valueWhole = true};
  const GreyPicture picture = drawOrbitPicture(diagram, 600, axes);
  const int grey = picture.pixel(kOrbitLeft + 5, kOrbitTop);
  EXPECT_NE(grey, 255);
  EXPECT_NE(grey, 0);
  for (int row = 0; row < 600; ++row) {
    ASSERT_EQ(picture.pixel(kOrbitLeft + 5, kOrbitTop + row), grey) << row;
  }
}

}  // namespace
}  // namespace morv

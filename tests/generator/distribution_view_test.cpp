#include "generator/distribution_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

#include "generator/chaos_generator.h"
#include "generator/warm_up.h"
#include "support/expect_failure.h"
#include "support/key_sets.h"

namespace morv {
namespace {

TEST(ValueCounts, ListsCoverZeroToTheBlockSizeRoundedHalfToEven) {
  const struct {
    double blockSize;
    int lastValue;
  } cases[] = {{16, 16}, {16.5, 16}, {17.5, 18},     {1000, 1000},    {0, 0},
               {0.4, 0}, {-0.5, 0},  {32767, 32767}, {32767.4, 32767}};
  for (const auto& c : cases) {
    const ValueCounts counts(c.blockSize);
    EXPECT_EQ(counts.lastValue(), c.lastValue) << c.blockSize;
    EXPECT_EQ(counts.count(ViewSection::FirstPartner, c.lastValue), 0);
  }
  // A list indexed by a 16-bit integer holds no negative value and none beyond 32767.
  for (const double blockSize : {-0.6, -16.0, 32767.5, 40000.0, 1e300}) {
    EXPECT_FAILURE(ValueCounts{blockSize}, FailureKind::SubscriptOutOfRange,
                   "Subscript out of range")
        << blockSize;
  }
}

TEST(ValueCounts, RaisesTheValuesOwnCountInItsSectionsListOnly) {
  ValueCounts counts(16);
  EXPECT_EQ(counts.raise(ViewSection::FirstPartner, 16), 1);
  EXPECT_EQ(counts.raise(ViewSection::FirstPartner, 16), 2);
  // An index is the value rounded half to even.
  EXPECT_EQ(counts.raise(ViewSection::FirstPartner, 2.5), 1);
  EXPECT_EQ(counts.count(ViewSection::FirstPartner, 2), 1);
  // A value of 0 (a negative stream error of d1 or d3) has a count of its own.
  EXPECT_EQ(counts.raise(ViewSection::SecondPartner, 0), 1);
  EXPECT_EQ(counts.count(ViewSection::FirstPartner, 0), 0);
  EXPECT_EQ(counts.count(ViewSection::SecondPartner, 16), 0);
  EXPECT_EQ(counts.count(ViewSection::FlipValue, 16), 0);
  // Values outside 0 to 16 have none, and change nothing.
  for (const double outside : {-1.0, -0.6, 16.6, 17.0, -1e300, 1e300}) {
    EXPECT_EQ(counts.raise(ViewSection::FlipValue, outside), std::nullopt) << outside;
  }
  for (int v = 0; v <= 16; ++v) EXPECT_EQ(counts.count(ViewSection::FlipValue, v), 0) << v;
}

TEST(ValueCounts, ACountStopsAt32767) {
  ValueCounts counts(1);
  for (int i = 0; i < 32766; ++i) counts.raise(ViewSection::FlipValue, 1);
  EXPECT_EQ(counts.raise(ViewSection::FlipValue, 1), 32767);
  EXPECT_EQ(counts.raise(ViewSection::FlipValue, 1), 32767);
  EXPECT_EQ(counts.count(ViewSection::FlipValue, 1), 32767);
}

TEST(SectionWindow, PartnersSpanTheBlockSizePlusOneFlipValuesMinusOneToTwenty) {
  EXPECT_EQ(sectionWindow(ViewSection::FirstPartner, 16), (ViewWindow{0, 0, 17, 500}));
  EXPECT_EQ(sectionWindow(ViewSection::SecondPartner, 1000), (ViewWindow{0, 0, 1001, 500}));
  EXPECT_EQ(sectionWindow(ViewSection::FlipValue, 16), (ViewWindow{-1, 0, 20, 10000}));
  // The edge goes over in single precision.
  EXPECT_EQ(sectionWindow(ViewSection::FirstPartner, 0.1).right, static_cast<float>(1.1));
}

// Each mark stands at the value just drawn and the count it reached, counted independently here
// from a second generator taking the same steps.
TEST(SectionRun, MarksStandAtTheValueAndItsCountAndCarryOnAcrossRuns) {
  const KeySet keys = test::suggestedKeys();
  ChaosGenerator generator;
  ChaosGenerator twin;
  warmUp(generator, keys);
  warmUp(twin, keys);
  ValueCounts counts(keys.BlockSize);
  std::map<double, int> seen[3];
  for (const ViewSection section : {ViewSection::FirstPartner, ViewSection::FlipValue,
                                    ViewSection::FirstPartner, ViewSection::SecondPartner}) {
    SectionRun run(section, counts);
    std::map<double, int>& tally = seen[static_cast<int>(section) - 1];
    for (int i = 1; i <= 3000; ++i) {
      generator.step();
      const std::optional<ViewMark> mark = run.markFor(generator);
      twin.step();
      const double v = section == ViewSection::FirstPartner ? twin.d1()
                       : section == ViewSection::FlipValue  ? twin.d2()
                                                            : twin.d3();
      const auto c = static_cast<float>(++tally[v]);
      ASSERT_TRUE(mark.has_value());
      const ViewMark expected =
          section == ViewSection::FlipValue
              ? ViewMark{ViewMark::Kind::Dash, static_cast<float>(v - 0.25), c,
                         static_cast<float>(v + 0.25), c}
              : ViewMark{ViewMark::Kind::Point, static_cast<float>(v), c, static_cast<float>(v), c};
      ASSERT_EQ(*mark, expected) << "step " << i;
    }
    EXPECT_EQ(run.shownCount(), 3000);
    EXPECT_EQ(run.valuesOutside(), 0u);
  }
  // d1 keeps to the middle values with these keys, d3 spreads over all of 1 to 16; the lists
  // hold what was counted.
  EXPECT_GE(seen[0].begin()->first, 1);
  EXPECT_LE(seen[0].rbegin()->first, 16);
  EXPECT_EQ(seen[1].size(), 2u);
  EXPECT_EQ(seen[2].size(), 16u);
  for (int s = 0; s < 3; ++s) {
    for (const auto& [v, n] : seen[s]) {
      EXPECT_EQ(counts.count(static_cast<ViewSection>(s + 1), static_cast<int>(v)), n);
    }
  }
}

// With these keys the fold's rounding gives, in the first 60000 steps, d2 of -1 three times and
// of 2 once, d3 of 0 six times and of 17 three times.
TEST(SectionRun, ValuesOutsideTheListsHaveNoMarkButCountAsShown) {
  const KeySet keys = test::negativeStreamKeys();
  ChaosGenerator flip;
  ChaosGenerator second;
  warmUp(flip, keys);
  warmUp(second, keys);
  ValueCounts counts(keys.BlockSize);
  SectionRun flipRun(ViewSection::FlipValue, counts);
  SectionRun secondRun(ViewSection::SecondPartner, counts);
  int unmarked = 0;
  for (int i = 0; i < 60000; ++i) {
    flip.step();
    second.step();
    if (!flipRun.markFor(flip)) {
      ++unmarked;
      EXPECT_LT(flip.d2(), 0);
    }
    secondRun.markFor(second);
  }
  EXPECT_EQ(unmarked, 3);
  EXPECT_EQ(flipRun.valuesOutside(), 3u);
  EXPECT_EQ(flipRun.shownCount(), 60000);
  // A d2 of 2 is inside the list of 0 to 16 and drawn at x = 2.
  EXPECT_EQ(counts.count(ViewSection::FlipValue, 2), 1);
  // A d3 of 0 is counted and drawn at x = 0; one of 17 lies beyond the list.
  EXPECT_EQ(counts.count(ViewSection::SecondPartner, 0), 6);
  EXPECT_EQ(secondRun.valuesOutside(), 3u);
  EXPECT_EQ(secondRun.shownCount(), 60000);
}

// The heights a picture scaled to its tallest column needs: each value's column counted as the
// view's lists count it, the same values outside, but beyond where the 16-bit counts stop.
TEST(ColumnHeights, CountWhatTheListsCountWithoutTheirCap) {
  const KeySet keys = test::negativeStreamKeys();
  for (const ViewSection section :
       {ViewSection::FirstPartner, ViewSection::FlipValue, ViewSection::SecondPartner}) {
    ChaosGenerator generator;
    warmUp(generator, keys);
    ValueCounts counts(keys.BlockSize);
    SectionRun run(section, counts);
    ColumnHeights heights(section, keys.BlockSize);
    for (int i = 0; i < 70000; ++i) {
      generator.step();
      const std::optional<ViewMark> mark = run.markFor(generator);
      heights.raise(generator);
      // The mark the view puts at a count is the one markOf gives there.
      if (mark) {
        EXPECT_EQ(markOf(section, sectionValue(section, generator), mark->ya), *mark);
      }
    }
    EXPECT_EQ(heights.lastValue(), counts.lastValue());
    EXPECT_EQ(heights.outside(), run.valuesOutside());
    std::uint64_t tallest = 0;
    std::uint64_t total = heights.outside();
    for (int v = 0; v <= heights.lastValue(); ++v) {
      const std::uint64_t height = heights.height(v);
      const auto count = static_cast<std::uint64_t>(counts.count(section, v));
      EXPECT_EQ(std::min<std::uint64_t>(height, 32767), count) << v;
      tallest = std::max(tallest, height);
      total += height;
    }
    EXPECT_EQ(total, 70000u);
    EXPECT_EQ(heights.tallest(), tallest);
    // The flip values' two columns outgrow the lists.
    if (section == ViewSection::FlipValue) {
      EXPECT_GT(tallest, 32767u);
    }
  }
  EXPECT_FAILURE((ColumnHeights{ViewSection::FirstPartner, 40000}),
                 FailureKind::SubscriptOutOfRange, "Subscript out of range");
}

TEST(SectionRun, BlockSizeZeroListsHoldNoPartnerValue) {
  KeySet keys = test::suggestedKeys();
  keys.BlockSize = 0;
  ChaosGenerator generator;
  warmUp(generator, keys);
  ValueCounts counts(keys.BlockSize);
  SectionRun run(ViewSection::FirstPartner, counts);
  // d1 is always 1 with a block size of 0, one past the list's only value.
  for (int i = 0; i < 100; ++i) {
    generator.step();
    EXPECT_EQ(run.markFor(generator), std::nullopt);
  }
  EXPECT_EQ(run.shownCount(), 100);
  EXPECT_EQ(run.valuesOutside(), 100u);
}

TEST(CountLine, TheCountInItsPrintFormThenTheText) {
  EXPECT_EQ(countLineItems(1234),
            (std::vector<std::string>{" 1234 ", " Consecutive Values Shown"}));
  EXPECT_EQ(countLineItems(1), (std::vector<std::string>{" 1 ", " Consecutive Values Shown"}));
}

}  // namespace
}  // namespace morv

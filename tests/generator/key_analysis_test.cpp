#include "generator/key_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "generator/chi_square.h"
#include "generator/warm_up.h"
#include "support/key_sets.h"

namespace morv {
namespace {

// The upper tail of the chi-square distribution in closed form, apart from the program's series
// and continued fraction: for one degree, erfc of the root of x/2; for even degrees 2k, the
// Poisson sum of e^(-x/2) (x/2)^i / i! for i below k, in long double, from the last term (in logs,
// so that e^(-x/2) need not be held on its own) down to the first.
long double closedFormUpperTail(double x, int degrees) {
  if (degrees == 1) return std::erfc(std::sqrt(x / 2));
  const long double half = x / 2.0L;
  const int k = degrees / 2;
  long double term =
      std::exp((k - 1) * std::log(half) - half - std::lgamma(static_cast<long double>(k)));
  long double sum = 0;
  for (int i = k - 1; i >= 0; --i) {
    sum += term;
    term *= i / half;
  }
  return sum;
}

TEST(ChiSquare, StatisticAndPValueOfFixedHistograms) {
  struct Case {
    std::vector<std::uint64_t> counts;
    double statistic;
    int degrees;
  };
  const std::vector<Case> cases = {
      {{50, 50}, 0, 1},         // even
      {{60, 40}, 4, 1},         // (10^2 + 10^2) / 50
      {{10, 20, 30}, 10, 2},    // (100 + 0 + 100) / 20
      {{0, 0, 0, 40}, 120, 3},  // all on one: (3 x 100 + 900) / 10
      {{5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 85}, 600, 15},  // 15 x 2.5 + 562.5
      {{12, 8, 10, 10, 14, 6}, 4, 5},  // (4 + 4 + 0 + 0 + 16 + 16) / 10
  };
  for (const Case& c : cases) {
    const auto test = chiSquareAgainstEven(c.counts);
    ASSERT_TRUE(test);
    EXPECT_DOUBLE_EQ(test->statistic, c.statistic) << c.counts.size() << " positions";
    EXPECT_EQ(test->degrees, c.degrees);
    if (c.degrees % 2 == 0 || c.degrees == 1) {
      EXPECT_NEAR(test->pValue, static_cast<double>(closedFormUpperTail(c.statistic, c.degrees)),
                  1e-12 + 1e-9 * test->pValue)
          << c.counts.size() << " positions";
    }
  }
  // Published points of the distribution: 0.05 at 24.9958 for 15 degrees, 0.01 at 15.0863 for 5.
  EXPECT_NEAR(chiSquareUpperTail(24.9958, 15), 0.05, 1e-6);
  EXPECT_NEAR(chiSquareUpperTail(15.0863, 5), 0.01, 1e-6);
  // A test needs two positions and at least 5 draws expected at each.
  EXPECT_FALSE(chiSquareAgainstEven(std::vector<std::uint64_t>{7}));
  EXPECT_FALSE(chiSquareAgainstEven(std::vector<std::uint64_t>{0, 0, 0}));
  EXPECT_FALSE(chiSquareAgainstEven(std::vector<std::uint64_t>{1, 0}));
  EXPECT_FALSE(chiSquareAgainstEven(std::vector<std::uint64_t>{9, 0}));
  EXPECT_TRUE(chiSquareAgainstEven(std::vector<std::uint64_t>{10, 0}));
}

// From near 1 to the least normal double, for few degrees and for many: near the mean, on both
// sides of statistic = degrees + 2 (where the computation changes its way), and far in the tail.
// Below the least normal double the tail is 0.
TEST(ChiSquare, UpperTailHoldsItsPrecisionFromNearOneToTheLeastDouble) {
  struct Case {
    int degrees;
    std::vector<double> statistics;
  };
  const Case cases[] = {
      {1, {0.5, 3, 10, 1000}},            // the last 1.8 x 10^-219
      {2, {1, 4, 50, 1400, 1440}},        // e^-700; e^-720 is not a normal double, so 0
      {10, {3, 10, 12, 30, 1400, 2000}},  // 10^-294; 10^-424, so 0
      {1000, {950, 1000, 1002, 1100, 1500, 3000}},
      {20000, {19000, 20000, 20002, 20500, 24000, 28300, 29000}},  // 10^-297; 0
  };
  for (const Case& c : cases) {
    for (const double statistic : c.statistics) {
      const long double expected = closedFormUpperTail(statistic, c.degrees);
      const double tail = chiSquareUpperTail(statistic, c.degrees);
      if (expected < std::numeric_limits<double>::min()) {
        EXPECT_EQ(tail, 0) << statistic << " at " << c.degrees << " degrees";
      } else {
        EXPECT_NEAR(static_cast<double>(tail / expected), 1, 1e-13)
            << statistic << " at " << c.degrees << " degrees";
      }
    }
  }
}

// Odd degrees have no closed form to compare with: values worked out to 50 digits, among them
// at 8,191 degrees, the most positions a key analysis counts (8,192) less one.
TEST(ChiSquare, UpperTailOfOddDegreesMatchesFiftyDigitValues) {
  struct Case {
    int degrees;
    double statistic;
    double tail;
  };
  const Case cases[] = {
      {3, 0.5, 0.91889141165467585936},
      {3, 60, 5.878230727906912341e-13},
      {3, 1400, 2.9456193610163087457e-303},
      {15, 4, 0.99773734415291692074},
      {15, 100, 1.3047043436251444266e-14},
      {8191, 7800, 0.99903126210730372445},
      {8191, 8191, 0.49792204597375231014},
      {8191, 8193, 0.49168933370618992129},
      {8191, 8600, 0.00081913603814003193322},
      {8191, 10000, 3.608190502533025707e-40},
      {8191, 14000, 0},  // 8.5 x 10^-311, below the least normal double
  };
  for (const Case& c : cases) {
    const double tail = chiSquareUpperTail(c.statistic, c.degrees);
    if (c.tail == 0) {
      EXPECT_EQ(tail, 0) << c.statistic << " at " << c.degrees << " degrees";
    } else {
      EXPECT_NEAR(tail / c.tail, 1, 1e-13) << c.statistic << " at " << c.degrees << " degrees";
    }
  }
}

PositionCounts countsOf(const std::vector<double>& values, std::size_t positions) {
  PositionCounts counts(positions);
  for (const double value : values) counts.record(value);
  return counts;
}

TEST(PositionSpread, PositionsTakenTopShareAndTheFewestThatTakeMostDraws) {
  // Sixteen positions; 3 takes 50 draws, 4 takes 45, 5 takes 5; values beyond are counted apart.
  std::vector<double> values;
  values.insert(values.end(), 50, 3);
  values.insert(values.end(), 45, 4);
  values.insert(values.end(), 5, 5);
  values.insert(values.end(), {0, -3, 17, 40});
  const PositionCounts counts = countsOf(values, 16);
  EXPECT_EQ(counts.below(), 2U);
  EXPECT_EQ(counts.above(), 2U);
  const PositionSpread spread = spreadOf(counts);
  EXPECT_EQ(spread.positions, 16U);
  EXPECT_EQ(spread.occurring, 3U);
  EXPECT_DOUBLE_EQ(spread.topShare, 0.5);
  EXPECT_EQ(spread.fewestForMost, 2U);
  EXPECT_DOUBLE_EQ(spread.fewestShare, 0.95);
  const PositionSpread none = spreadOf(PositionCounts(16));
  EXPECT_EQ(none.occurring, 0U);
  EXPECT_EQ(none.fewestForMost, 0U);
  EXPECT_FALSE(none.evenness);
}

TEST(PositionSpread, BlockPositionsAreTheBlockSizeRoundedUp) {
  KeySet keys = test::suggestedKeys();
  for (const auto& [size, positions] : std::vector<std::pair<double, std::size_t>>{
           {16, 16}, {100.3, 101}, {1000, 1000}, {0.5, 1}, {0, 1}, {-3, 1}, {1e9, 8192}}) {
    keys.BlockSize = size;
    EXPECT_EQ(blockPositions(keys), positions) << size;
  }
}

// With M = 10,007 the stream repeats quickly; the counts cover the steps of the search.
TEST(StreamAnalysis, CountsTheStepsOfTheSearchAndTellsTheCycleInBytes) {
  KeySet keys = test::shortCycleKeys();
  ChaosGenerator generator;
  warmUp(generator, keys);
  const StreamAnalysis analysis = analyzeStream(generator, keys, 10'000'000);
  ASSERT_TRUE(analysis.cycle);
  EXPECT_EQ(*analysis.cycle, (StreamCycle{152'352, 138'930}));
  EXPECT_EQ(analysis.errors.iterations(), static_cast<double>(analysis.steps));
  const auto draws = [](const PositionCounts& c) {
    std::uint64_t all = c.below() + c.above();
    for (const std::uint64_t count : c.counts()) all += count;
    return all;
  };
  EXPECT_EQ(draws(analysis.d1), analysis.steps);
  EXPECT_EQ(draws(analysis.d3), analysis.steps);
  const std::vector<std::string> findings = analysisFindings(analysis);
  ASSERT_FALSE(findings.empty());
  // 291,282 steps of 8-bit keys: 36,410 bytes.
  EXPECT_EQ(findings.front(),
            "the stream repeats every 138,930 steps after a tail of 152,352: a file of more than "
            "about 36,410 bytes reuses its table draws");

  keys.Bits = "7";
  warmUp(generator, keys);
  EXPECT_EQ(bytesOfSteps(analyzeStream(generator, keys, 1000), 291'282), 41'611U);
}

// The counts of the stream of keys with negative stream errors are those of the check.
TEST(StreamAnalysis, NegativeStreamErrorsAreTheChecksOwn) {
  const KeySet keys = test::negativeStreamKeys();
  ChaosGenerator generator;
  warmUp(generator, keys);
  const StreamAnalysis analysis = analyzeStream(generator, keys, 60000);
  EXPECT_EQ(analysis.steps, 60000U);
  EXPECT_FALSE(analysis.cycle);
  EXPECT_EQ(analysis.errors.errorsY(), 3);
  EXPECT_EQ(analysis.errors.errorsZ(), 6);
  EXPECT_EQ(analysis.d3.below(), 6U);
  const std::vector<std::string> findings = analysisFindings(analysis);
  ASSERT_FALSE(findings.empty());
  EXPECT_EQ(findings.front(),
            "9 negative stream errors in 60,000 steps (0.0150 %): the engines force those values "
            "up to their bounds");
}

// The findings of the spreads, one line each, on made-up counts.
TEST(StreamAnalysis, SpreadFindingsInPlainWords) {
  struct Case {
    const char* what;
    std::vector<std::uint64_t> d1;  // the counts of positions 1, 2, ...
    std::uint64_t zeros, ones;
    std::vector<std::string> findings;
  };
  const std::vector<Case> cases = {
      {"even", {100, 100, 100, 100}, 200, 200, {}},
      {"a few positions take most draws",
       {0, 1, 2, 1000, 1000, 3, 0, 2},
       1004,
       1004,
       {"d1 takes 6 of 8 positions, 2 of them 100 % of the draws"}},
      {"positions missing", {0, 500, 500, 500}, 750, 750, {"d1 takes 3 of 4 positions"}},
      {"all taken, one much more often",
       {10000, 10000, 10000, 10000, 10000, 10000, 10000, 40000},
       55000,
       55000,
       {"d1 takes all 8 positions unevenly: the most frequent 36.4 % of the draws, where an even "
        "spread gives 12.5 %"}},
      {"d2 far from half",
       {100, 100, 100, 100},
       150,
       250,
       {"d2 is 1 in 62.5 % of the draws, not "
        "about half"}},
      {"d2 a little off half over many draws", {100, 100, 100, 100}, 490000, 510000, {}},
  };
  for (const Case& c : cases) {
    StreamAnalysis analysis(c.d1.size());
    // The draws in a shuffled order, so that none follows the one before.
    std::vector<double> d1;
    for (std::size_t i = 0; i < c.d1.size(); ++i) {
      d1.insert(d1.end(), c.d1[i], static_cast<double>(i + 1));
    }
    std::vector<double> d3;
    for (std::size_t n = 0; n < d1.size(); ++n) {
      d3.push_back(static_cast<double>(n % c.d1.size() + 1));
    }
    std::mt19937 shuffler(27);
    std::shuffle(d1.begin(), d1.end(), shuffler);
    std::shuffle(d3.begin(), d3.end(), shuffler);
    for (std::size_t n = 0; n < d1.size(); ++n) {
      analysis.d1.record(d1[n]);
      analysis.d3.record(d3[n]);
    }
    analysis.d2Zeros = c.zeros;
    analysis.d2Ones = c.ones;
    // As many runs as independent draws give.
    analysis.d2Runs = 1 + 2 * c.zeros * c.ones / (c.zeros + c.ones);
    EXPECT_EQ(analysisFindings(analysis), c.findings) << c.what;
  }
}

}  // namespace
}  // namespace morv

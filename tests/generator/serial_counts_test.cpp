#include "generator/serial_counts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "generator/key_analysis.h"
#include "generator/warm_up.h"
#include "support/key_sets.h"

namespace morv {
namespace {

SerialCounts countsOf(const std::vector<std::uint32_t>& values, std::size_t positions) {
  SerialCounts counts(positions);
  for (const std::uint32_t value : values) counts.record(value);
  return counts;
}

// The textbook estimate as it reads, from the deviations from the mean, in long double: apart
// from the program's raw sums of products.
std::optional<double> definedAutocorrelation(const std::vector<std::uint32_t>& x, std::size_t lag) {
  if (x.size() <= lag) return std::nullopt;
  long double mean = 0;
  for (const std::uint32_t v : x) mean += v;
  mean /= static_cast<long double>(x.size());
  long double together = 0;
  long double spread = 0;
  for (std::size_t t = 0; t < x.size(); ++t) {
    spread += (x[t] - mean) * (x[t] - mean);
    if (t + lag < x.size()) together += (x[t] - mean) * (x[t + lag] - mean);
  }
  if (spread == 0) return std::nullopt;
  return static_cast<double>(together / spread);
}

TEST(SerialCounts, AutocorrelationOfHandMadeSequencesInClosedForm) {
  // 1, 2, 1, 2, ... of even length n: deviations of +-1/2 that alternate, so lag k gives
  // (-1)^k (n - k) / n.
  std::vector<std::uint32_t> alternating;
  for (int i = 0; i < 10; ++i) alternating.push_back(i % 2 == 0 ? 1 : 2);
  const SerialCounts counts = countsOf(alternating, 2);
  for (std::size_t lag = 1; lag <= kMostLag; ++lag) {
    const double expected = (lag % 2 == 0 ? 1.0 : -1.0) * static_cast<double>(10 - lag) / 10;
    EXPECT_NEAR(*counts.autocorrelation(lag), expected, 1e-15) << lag;
  }
  // No more draws than the lag, or all alike: nothing.
  EXPECT_FALSE(countsOf({1, 2, 1}, 2).autocorrelation(3));
  EXPECT_TRUE(countsOf({1, 2, 1}, 2).autocorrelation(2));
  EXPECT_FALSE(countsOf(std::vector<std::uint32_t>(50, 3), 4).autocorrelation(1));
  EXPECT_FALSE(SerialCounts(4).autocorrelation(1));
}

// Long sequences, over batches and their ends, with values outside the positions (0 and K + 1)
// among them, against the estimate as defined: independent draws, and a walk that follows its
// last draw.
TEST(SerialCounts, AutocorrelationMatchesTheDefinitionOverBatches) {
  std::mt19937 random(7);
  for (const std::size_t length : {100, 4096, 4097, 9000, 20000}) {
    for (const std::size_t positions : {16, 1000, 8192}) {
      std::uniform_int_distribution<std::uint32_t> draw(0,
                                                        static_cast<std::uint32_t>(positions) + 1);
      std::vector<std::uint32_t> independent;
      std::vector<std::uint32_t> walk{1};
      for (std::size_t i = 0; i < length; ++i) {
        independent.push_back(draw(random));
        const std::uint32_t last = walk.back();
        walk.push_back(random() % 4 == 0 ? draw(random) : last);
      }
      for (const auto* values : {&independent, &walk}) {
        const SerialCounts counts = countsOf(*values, positions);
        EXPECT_EQ(counts.draws(), values->size());
        for (std::size_t lag = 1; lag <= kMostLag; ++lag) {
          EXPECT_NEAR(*counts.autocorrelation(lag), *definedAutocorrelation(*values, lag), 1e-12)
              << length << " draws over " << positions << " positions, lag " << lag;
        }
      }
    }
  }
}

// The most positions a counter takes, with its largest values (those above them) drawn in a row
// for whole rounds of the vector sums: their squares and products are the largest any lane adds.
TEST(SerialCounts, TheLargestValuesInARowSumExactly) {
  constexpr std::size_t kPositions = 16383;
  std::vector<std::uint32_t> values(256, static_cast<std::uint32_t>(kPositions) + 1);
  values.insert(values.end(), 256, 1);
  const SerialCounts counts = countsOf(values, kPositions);
  for (std::size_t lag = 1; lag <= kMostLag; ++lag) {
    EXPECT_NEAR(*counts.autocorrelation(lag), *definedAutocorrelation(values, lag), 1e-12) << lag;
  }
}

TEST(SerialCounts, PairsOverRangesOfPositions) {
  // Sixteen positions or fewer are a range each; more are cut into sixteen of about equal length.
  EXPECT_EQ(SerialCounts(5).rangeStarts(), (std::vector<std::size_t>{1, 2, 3, 4, 5, 6}));
  const std::vector<std::size_t> starts = SerialCounts(1000).rangeStarts();
  ASSERT_EQ(starts.size(), 17U);
  EXPECT_EQ(starts[1], 64U);
  EXPECT_EQ(starts[16], 1001U);
  // Values 1 to 1000 fall into the range whose start is at most the value.
  SerialCounts counts(1000);
  for (const std::uint32_t value : {1U, 63U, 64U, 1000U, 0U, 1001U, 500U}) counts.record(value);
  const std::vector<std::uint64_t> pairs = counts.pairCounts();
  ASSERT_EQ(pairs.size(), 256U);
  EXPECT_EQ(pairs[0 * 16 + 0], 1U);   // 1 then 63
  EXPECT_EQ(pairs[0 * 16 + 1], 1U);   // 63 then 64
  EXPECT_EQ(pairs[1 * 16 + 15], 1U);  // 64 then 1000
  std::uint64_t all = 0;
  for (const std::uint64_t count : pairs) all += count;
  EXPECT_EQ(all, 3U);  // none with 0 or 1001 in it
}

// For two ranges the chi-square of a 2 x 2 table has a closed form: pairs x phi^2, with phi^2 =
// (a d - b c)^2 / (the product of the two rows and the two columns), at one degree, whose upper
// tail is erfc of the root of half the statistic.
TEST(SerialCounts, PairTestOfTwoRangesInClosedForm) {
  std::mt19937 random(11);
  for (const int stay : {1, 2, 3}) {  // a draw repeats the one before with chance stay / 4
    std::vector<std::uint32_t> values{1};
    for (int i = 0; i < 3000; ++i) {
      values.push_back(static_cast<int>(random() % 4) < stay ? values.back() : 3 - values.back());
    }
    const SerialCounts counts = countsOf(values, 2);
    const std::vector<std::uint64_t> table = counts.pairCounts();
    const auto [a, b, c, d] =
        std::array<double, 4>{static_cast<double>(table[0]), static_cast<double>(table[1]),
                              static_cast<double>(table[2]), static_cast<double>(table[3])};
    const double n = a + b + c + d;
    const double phi2 = (a * d - b * c) * (a * d - b * c) / ((a + b) * (c + d) * (a + c) * (b + d));
    const auto test = successivePairTest(counts);
    ASSERT_TRUE(test) << stay;
    EXPECT_EQ(test->ranges, 2U);
    EXPECT_EQ(test->pairs, 3000U);
    EXPECT_EQ(test->test.degrees, 1);
    EXPECT_NEAR(test->test.statistic, n * phi2, 1e-9 * n);
    EXPECT_NEAR(test->test.pValue, std::erfc(std::sqrt(n * phi2 / 2)), 1e-12);
    EXPECT_NEAR(cramersV(*test), std::sqrt(phi2), 1e-12);
  }
  // 1, 2, 1, 2, ...: each draw fixed by the one before, V = 1.
  std::vector<std::uint32_t> alternating;
  for (int i = 0; i < 101; ++i) alternating.push_back(i % 2 + 1);
  const auto fixed = successivePairTest(countsOf(alternating, 2));
  ASSERT_TRUE(fixed);
  EXPECT_DOUBLE_EQ(fixed->test.statistic, 100);
  EXPECT_DOUBLE_EQ(cramersV(*fixed), 1);
}

// A range far below its even share is left out while some count expects fewer than 5 draws; with
// fewer than two left, or too few draws over all, there is no test.
TEST(SerialCounts, PairTestLeavesOutRangesWithTooFewDraws) {
  std::mt19937 random(3);
  std::vector<std::uint32_t> values;
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<std::uint32_t>(random() % 3 + 1));
  values.insert(values.begin() + 500, 4);  // one draw of position 4
  const auto test = successivePairTest(countsOf(values, 4));
  ASSERT_TRUE(test);
  EXPECT_EQ(test->ranges, 3U);
  EXPECT_EQ(test->test.degrees, 4);
  EXPECT_EQ(test->pairs, 2000U - 2);  // not the two pairs with the 4
  for (const auto& few : {std::vector<std::uint32_t>{1, 2, 1, 2, 1, 2, 1, 2, 1, 2},
                          std::vector<std::uint32_t>(500, 1), std::vector<std::uint32_t>{}}) {
    EXPECT_FALSE(successivePairTest(countsOf(few, 2))) << few.size();
  }
  // Evenly spread, but under 5 expected in each of the 256 counts: leaving out ranges would not
  // help.
  std::vector<std::uint32_t> even;
  for (int i = 0; i < 1000; ++i) even.push_back(static_cast<std::uint32_t>(random() % 16 + 1));
  EXPECT_FALSE(successivePairTest(countsOf(even, 16)));
  even.resize(4000);
  for (std::uint32_t& value : even) value = static_cast<std::uint32_t>(random() % 16 + 1);
  const auto enough = successivePairTest(countsOf(even, 16));
  ASSERT_TRUE(enough);
  EXPECT_EQ(enough->ranges, 16U);
}

TEST(RunsTest, ExpectedRunsAndTheirSpreadInClosedForm) {
  // 20 zeros and 20 ones: 1 + 2 x 20 x 20 / 40 = 21 runs expected, with a variance of
  // 2 x 400 x (800 - 40) / (40^2 x 39) = 760 / 78.
  const double deviation = std::sqrt(760.0 / 78);
  struct Case {
    std::uint64_t runs;
    double z;
  };
  for (const Case c : {Case{21, 0}, Case{40, 19 / deviation}, Case{2, -19 / deviation}}) {
    const auto test = runsTest(20, 20, c.runs);
    ASSERT_TRUE(test);
    EXPECT_DOUBLE_EQ(test->expected, 21);
    EXPECT_NEAR(test->z, c.z, 1e-14);
    EXPECT_NEAR(test->pValue, std::erfc(std::fabs(c.z) / std::sqrt(2.0)), 1e-15);
  }
  // Unequal counts: 30 and 20 expect 1 + 2 x 600 / 50 runs; too few of either, no test.
  EXPECT_DOUBLE_EQ(runsTest(30, 20, 25)->expected, 25);
  EXPECT_FALSE(runsTest(19, 500, 30));
  EXPECT_FALSE(runsTest(500, 0, 1));
}

// The analysis counts d2's runs, its values beyond 0 and 1, and d1's autocorrelation in the pass
// of the cycle search as a loop of its own over the same steps counts them.
TEST(StreamAnalysis, DependenceCountsMatchALoopOfTheirOwn) {
  const KeySet keys = test::negativeStreamKeys();
  constexpr std::uint64_t kSteps = 100'000;
  ChaosGenerator generator;
  warmUp(generator, keys);
  ChaosGenerator again = generator;
  const StreamAnalysis analysis = analyzeStream(generator, keys, kSteps);
  std::uint64_t runs = 0, below = 0, above = 0;
  double last = -1;
  std::vector<std::uint32_t> d1;
  runSteps(again, kSteps, [&](const ChaosGenerator& stepped) {
    const double flip = stepped.d2();
    if (flip == 0 || flip == 1) {
      runs += flip != last;
      last = flip;
    }
    below += flip < 0;
    above += flip > 1;
    const double value = stepped.d1();
    d1.push_back(value < 1 ? 0U : value > 16 ? 17U : static_cast<std::uint32_t>(value));
  });
  EXPECT_EQ(analysis.d2Runs, runs);
  EXPECT_EQ(analysis.d2Below, below);
  EXPECT_EQ(analysis.d2Above, above);
  EXPECT_EQ(above, 1U);  // a flip value of 2 within these steps
  EXPECT_NEAR(*analysis.d1.serial().autocorrelation(1), *definedAutocorrelation(d1, 1), 1e-12);
  const std::vector<std::string> findings = analysisFindings(analysis);
  EXPECT_NE(std::find(findings.begin(), findings.end(),
                      "1 of 100,000 draws give d2 of 2 or more: bits that decrypt as 0, whatever "
                      "they were"),
            findings.end());
}

}  // namespace
}  // namespace morv

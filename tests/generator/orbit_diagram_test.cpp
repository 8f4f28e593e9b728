/*
 * Checks traceOrbits by rebuilding its grid the slow way. traced runs it and checks the final
 * progress report, while directHits steps a ChaosGenerator through each column on one thread and
 * bins the values by its own arithmetic. The tests compare the two grids, compare runs with
 * different numbers of threads, and follow columns whose keys overflow.
 */
#include "generator/orbit_diagram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "generator/chaos_generator.h"
#include "generator/warm_up.h"
#include "support/key_sets.h"

namespace morv {
namespace {

// Keeps just the latest report; traced reads it once traceOrbits has returned.
class NoProgress final : public OrbitObserver {
 public:
  void stepsTaken(std::uint64_t done, std::uint64_t total) override {
    last = done;
    totalTold = total;
  }
  std::uint64_t last = 0;
  std::uint64_t totalTold = 0;
};

// Every diagram the tests use comes through here, so each run also proves that its last report has
// done equal to total and to orbitTotalSteps.
OrbitDiagram traced(const KeySet& keys, const OrbitSweep& sweep, std::size_t jobs) {
  NoProgress progress;
  OrbitDiagram diagram = traceOrbits(keys, sweep, jobs, progress);
  EXPECT_EQ(progress.last, orbitTotalSteps(keys, sweep));
  EXPECT_EQ(progress.totalTold, progress.last);
  return diagram;
}

// The grid as the generator gives it one step at a time: each column's keys set by hand, the
// warm-up, the skipped steps, then each counted value binned by its own arithmetic.
std::vector<std::uint64_t> directHits(const KeySet& keys, const OrbitSweep& sweep,
                                      const std::vector<double>& values, std::size_t bins) {
  // One column's bins lie side by side: with 16 bins, bin 5 of column 2 is at 2 x 16 + 5 = 37.
  std::vector<std::uint64_t> hits(values.size() * bins, 0);
  for (std::size_t column = 0; column < values.size(); ++column) {
    // A fresh copy for each column, so that only the swept key differs from the given keys.
    KeySet own = keys;
    double* const swept = sweep.key == SweptKey::R   ? &own.R
                          : sweep.key == SweptKey::B ? &own.B
                          : sweep.key == SweptKey::D ? &own.D
                                                     : &own.M;
    *swept = values[column];
    ChaosGenerator twin;
    warmUp(twin, own);
    for (std::uint64_t i = 0; i < sweep.skip; ++i) twin.step();
    for (std::uint64_t i = 0; i < sweep.steps; ++i) {
      twin.step();
      // X is scaled by the modulus: X = 5000 with M = 10007 and 8 bins gives 3.997, bin 3. d1
      // counts from 1, so a d1 of 1 goes to bin 0 and 16 to bin 15.
      const double value = sweep.of == OrbitValue::X
                               ? twin.X() / twin.M() * static_cast<double>(bins)
                               : twin.d1() - 1;
      // The range is tested before the cast: truncation would put -0.5 into bin 0, and converting
      // a double that does not fit is undefined.
      if (value >= 0 && value < static_cast<double>(bins)) {
        ++hits[column * bins + static_cast<std::size_t>(value)];
      }
    }
  }
  return hits;
}

TEST(OrbitDiagram, EachColumnCountsTheValuesItsOwnKeysVisitAfterTheSkippedSteps) {
  struct Case {
    SweptKey key;
    double from;
    double to;
    OrbitValue of;
    std::vector<double> values;  // of the columns
  };
  // Columns are evenly spaced with both ends included. Four columns from 10007 to 10009 are 2/3
  // apart, so 10007.67 and 10008.33 both round to 10008.
  const std::vector<Case> cases = {
      {SweptKey::R, 20, 26, OrbitValue::X, {20, 22, 24, 26}},
      {SweptKey::B, 1, 2, OrbitValue::D1, {1, 1.5, 2}},
      {SweptKey::D, .005, .01, OrbitValue::X, {.005, .0075, .01}},
      // M through whole numbers, halves to even: 9.5 is 10, 10.5 is 10.
      {SweptKey::M, 9, 12, OrbitValue::D1, {9, 10, 10, 11, 12}},
      {SweptKey::M, 10007, 10009, OrbitValue::X, {10007, 10008, 10008, 10009}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const KeySet keys = test::shortCycleKeys();
    OrbitSweep sweep{.key = c.key,
                     .from = c.from,
                     .to = c.to,
                     .of = c.of,
                     .columns = c.values.size(),
                     .bins = 8,
                     .skip = 300,
                     .steps = 2000};
    for (std::size_t column = 0; column < c.values.size(); ++column) {
      // Compared exactly, because directHits uses these values as keys and a slightly different
      // key can lead to another orbit.
      EXPECT_EQ(sweptValue(sweep, column), c.values[column]) << column;
    }
    const OrbitDiagram diagram = traced(keys, sweep, 3);
    // D1 gets one bin for each value from 1 to 16, whatever number of bins the sweep asks for.
    const std::size_t bins = c.of == OrbitValue::X ? 8 : 16;
    ASSERT_EQ(diagram.bins, bins);
    EXPECT_EQ(diagram.hits, directHits(keys, sweep, c.values, bins));
    EXPECT_TRUE(diagram.failedColumns.empty());
    std::uint64_t counted = 0;
    for (const std::uint64_t hits : diagram.hits) counted += hits;
    // A counted step lands in a bin or in outside, and skipped steps in neither: four columns make
    // 4 x 2000 = 8000.
    EXPECT_EQ(counted + diagram.outside, sweep.steps * c.values.size());
  }
}

// 97 columns do not divide evenly among 2, 5 or 16 threads, so the shares of work cannot all be
// equal.
TEST(OrbitDiagram, AnyNumberOfThreadsGivesTheSameGrid) {
  const KeySet keys = test::suggestedKeys();
  const OrbitSweep sweep{.key = SweptKey::M,
                         .from = 2,
                         .to = 300,
                         .of = OrbitValue::X,
                         .columns = 97,
                         .bins = 64,
                         .skip = 100,
                         .steps = 3000};
  const OrbitDiagram one = traced(keys, sweep, 1);
  for (const std::size_t jobs : {2, 5, 16}) {
    const OrbitDiagram many = traced(keys, sweep, jobs);
    EXPECT_EQ(many.hits, one.hits) << jobs;
    EXPECT_EQ(many.outside, one.outside) << jobs;
  }
}

TEST(OrbitDiagram, AColumnWhoseKeysOverflowStaysEmptyAndIsNamed) {
  // From D of about 1e200 on, the first step's change is beyond the range of a double.
  const OrbitSweep sweep{.key = SweptKey::D,
                         .from = 0.01,
                         .to = 1e300,
                         .of = OrbitValue::X,
                         .columns = 3,
                         .bins = 16,
                         .skip = 0,
                         .steps = 500};
  const OrbitDiagram diagram = traced(test::suggestedKeys(), sweep, 2);
  // The columns' D are 0.01, about 5e299 and 1e300, so the last two overflow.
  EXPECT_EQ(diagram.failedColumns, (std::vector<std::size_t>{1, 2}));
  std::uint64_t first = 0;
  for (std::size_t bin = 0; bin < 16; ++bin) {
    first += diagram.hitsAt(0, bin);
    EXPECT_EQ(diagram.hitsAt(1, bin), 0u);
    EXPECT_EQ(diagram.hitsAt(2, bin), 0u);
  }
  // Only column 0 adds to the total: failed columns leave nothing in outside either.
  EXPECT_EQ(first + diagram.outside, 500u);
}

}  // namespace
}  // namespace morv

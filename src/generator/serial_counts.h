#pragma once
// How much a derived value depends on the draws before it, counted in the pass that searches the
// cycle: the sums that give its autocorrelation at lags 1 to kMostLag, and the counts of pairs of
// successive draws over a few ranges of positions. A store and an increment a step, none of them
// on the step's chain, and the sums of products a batch at a time in vector registers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "generator/chi_square.h"

namespace morv {

// The lags whose autocorrelation the analysis gives: 1 to this.
inline constexpr std::size_t kMostLag = 8;
// The ranges of positions whose successive pairs are counted: the positions, when there are no
// more than this, or this many ranges of about equal length.
inline constexpr std::size_t kMostPairRanges = 16;

class SerialCounts final {
 public:
  // For values 1 to `positions` (at most 16,383); those outside count as 0 below and positions + 1
  // above in the sums, and in the pairs as neither.
  explicit SerialCounts(std::size_t positions);

  // The next draw, its value already told apart: 0 below, 1 to positions, positions + 1 above.
  // Its pair is counted at once; the draw is kept in a batch, whose sums take a few vector
  // operations a draw once it is full: summed one by one, the products cost half a step.
  [[gnu::always_inline]] void record(std::uint32_t value) {
    batch_[kMostLag + filled_] = static_cast<std::int16_t>(value);
    const std::uint8_t range = rangeOf_[value];
    ++pairs_[previousRange_ * kPairSide + range];
    previousRange_ = range;
    if (__builtin_expect(++filled_ == kBatch, 0)) takeBatch();
  }

  std::uint64_t draws() const { return current().draws; }
  std::size_t ranges() const { return ranges_; }
  // The first position of each range, and one past the last position.
  std::vector<std::size_t> rangeStarts() const;
  // pairCounts()[a * ranges() + b]: the draws in range b that follow a draw in range a (ranges
  // from 0).
  std::vector<std::uint64_t> pairCounts() const;

  // The autocorrelation at `lag` (1 to kMostLag): the sum over t of (x[t] - mean)(x[t + lag] -
  // mean) over the sum of all (x[t] - mean)^2: the usual estimate, as R's acf and statsmodels
  // give it.
  // Nothing with no more draws than the lag or with all of them alike.
  std::optional<double> autocorrelation(std::size_t lag) const;

 private:
  __extension__ using Wide = unsigned __int128;
  static constexpr std::size_t kPairSide = kMostPairRanges + 1;  // the ranges and "outside"
  struct Totals {
    std::uint64_t draws = 0;
    Wide sum = 0;
    Wide squares = 0;
    std::array<Wide, kMostLag> lagProducts{};  // of each draw and the one `lag` before it
    std::array<std::uint32_t, kMostLag> first{};
  };
  static constexpr std::size_t kBatch = 4096;
  void takeBatch();
  // Adds `count` draws that follow kMostLag draws before them at `lead`.
  void take(Totals& totals, const std::int16_t* lead, std::size_t count) const;
  // The totals with the batch not yet taken.
  Totals current() const;

  std::size_t positions_;
  std::size_t ranges_;
  std::vector<std::uint8_t> rangeOf_;  // for each value 0 to positions + 1; kMostPairRanges outside
  Totals totals_;
  // The last kMostLag draws of the batch before (0 before the first), then those of this one.
  std::array<std::int16_t, kMostLag + kBatch> batch_{};
  std::size_t filled_ = 0;
  std::uint8_t previousRange_ = kMostPairRanges;  // nothing before the first draw
  std::array<std::uint64_t, kPairSide * kPairSide> pairs_{};
};

// The test of independence of successive draws over their ranges: Pearson's chi-square of the
// pair counts against the products of their ranges' shares (for a stream of independent draws it
// follows a chi-square of (ranges - 1)^2 degrees as the draws grow). While some expected count is
// below kLeastExpectedCount, the range with the fewest draws is left out if it has less than half
// of an even share; nothing when it has more, or when fewer than two ranges are left.
struct PairTest {
  std::size_t ranges = 0;   // those kept
  std::uint64_t pairs = 0;  // the pairs among them
  ChiSquareTest test;
};
std::optional<PairTest> successivePairTest(const SerialCounts& counts);

// The Wald-Wolfowitz runs test of d2's zeros and ones in the order drawn (other values skipped):
// the runs (the stretches of one value) against the count that independent draws with the same
// zeros and ones give, z the difference over its standard deviation, pValue two-sided from the
// normal distribution. Nothing unless both values are drawn at least kLeastRunsEach times.
inline constexpr std::uint64_t kLeastRunsEach = 20;
struct RunsTest {
  double expected = 0;
  double z = 0;
  double pValue = 0;
};
std::optional<RunsTest> runsTest(std::uint64_t zeros, std::uint64_t ones, std::uint64_t runs);

}  // namespace morv

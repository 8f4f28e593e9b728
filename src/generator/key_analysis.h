#pragma once
// What a key set gives: the cycle of its stream, its negative stream errors and how evenly the
// derived values spread over their positions, with a line in plain words for each weakness found.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "generator/chaos_generator.h"
#include "generator/chi_square.h"
#include "generator/cycle_search.h"
#include "generator/negative_check.h"
#include "generator/serial_counts.h"
#include "keys/key_set.h"

namespace morv {

// How often a derived value took each position 1 to K of a block, and how it follows the draws
// before it.
class PositionCounts final {
 public:
  explicit PositionCounts(std::size_t positions)
      : counts_(positions), last_(static_cast<double>(positions)), serial_(positions) {}

  // The value of one step: a whole number, as d1 and d3 always are.
  [[gnu::always_inline]] void record(double value) {
    std::uint32_t told = 0;
    if (value >= 1 && value <= last_) {
      told = static_cast<std::uint32_t>(value);
      ++counts_[told - 1];
    } else if (value < 1) {
      ++below_;
    } else {
      ++above_;
      told = static_cast<std::uint32_t>(counts_.size() + 1);
    }
    serial_.record(told);
  }

  // counts()[i] is the number of draws of position i + 1.
  const std::vector<std::uint64_t>& counts() const { return counts_; }
  std::uint64_t below() const { return below_; }  // below 1: negative stream errors
  std::uint64_t above() const { return above_; }  // above K: from a fold to M or more
  const SerialCounts& serial() const { return serial_; }

 private:
  std::vector<std::uint64_t> counts_;
  double last_;
  SerialCounts serial_;
  std::uint64_t below_ = 0;
  std::uint64_t above_ = 0;
};

// Share of the draws held by the fewest positions that cover at least this much of them: where a
// few positions take nearly all draws, a block's bits meet only a few partners.
inline constexpr double kMostDrawsShare = 0.9;

// The spread of counts over their positions.
struct PositionSpread {
  std::size_t positions = 0;  // K
  std::size_t occurring = 0;  // the positions drawn at least once
  double topShare = 0;        // the share of the draws of the most frequent position
  // The fewest positions that together take at least kMostDrawsShare of the draws, and their
  // share; 0 and 0 with no draws.
  std::size_t fewestForMost = 0;
  double fewestShare = 0;
  std::optional<ChiSquareTest> evenness;  // against an even spread over the K positions
};

PositionSpread spreadOf(const PositionCounts& counts);

// The positions d1 and d3 take for the keys: 1 to BlockSize rounded up, at least 1 (at most 8192,
// the largest table, for keys no acceptance has seen).
std::size_t blockPositions(const KeySet& keys);

struct StreamAnalysis {
  explicit StreamAnalysis(std::size_t positions) : d1(positions), d3(positions) {}

  std::uint64_t bound = 0;  // the steps the cycle search could take
  std::uint64_t steps = 0;  // the steps that the counts below cover: all the search took
  std::optional<StreamCycle> cycle;
  NegativeStreamCounts errors;  // as the check counts them
  PositionCounts d1;
  PositionCounts d3;
  std::uint64_t d2Zeros = 0;
  std::uint64_t d2Ones = 0;
  std::uint64_t d2Below = 0;  // below 0: the engines take them as 0
  std::uint64_t d2Above = 0;  // 2 or more, from a fold to M or more: bits that decrypt as 0
  std::uint64_t d2Runs = 0;   // the stretches of one value among the zeros and ones, in turn
  double bitsPerByte = 8;     // the steps a byte of plaintext takes: 8, or 7 for 7-bit keys
};

// Searches the cycle of the stream from the generator's state (warmed up for `keys`), for at most
// `bound` steps, and counts the errors and the spreads over the steps that search takes. The
// generator is left where the search stopped. Throws the step's failures.
StreamAnalysis analyzeStream(ChaosGenerator& generator, const KeySet& keys, std::uint64_t bound,
                             CycleSearchObserver* observer = nullptr);

// Below this p-value a spread counts as uneven, if it is also far from even (kUnevenTopShare).
inline constexpr double kUnevenPValue = 0.001;
// A spread is far from even when its most frequent position takes this many times its even share:
// over millions of draws the test tells apart spreads that make no difference to a block.
inline constexpr double kUnevenTopShare = 1.5;

// The bytes of plaintext whose draws take `steps` steps, rounded down.
std::uint64_t bytesOfSteps(const StreamAnalysis& analysis, std::uint64_t steps);

// The test of d2's zeros and ones against half and half; nothing without enough such draws.
std::optional<ChiSquareTest> flipEvenness(const StreamAnalysis& analysis);

// The runs test of d2's zeros and ones; nothing without enough of each.
std::optional<RunsTest> flipRuns(const StreamAnalysis& analysis);

// A dependence counts as strong where its autocorrelation or its pairs' Cramer's V (the root of
// chi-square / (pairs x (ranges - 1))) is at least this, with a p-value below kUnevenPValue: over
// millions of draws the tests tell apart dependences too weak to matter.
inline constexpr double kStrongDependence = 0.1;

// The two-sided p-value of an autocorrelation over `draws` independent draws, whose estimate is
// about normal with variance 1 / draws; nothing without draws.
std::optional<double> autocorrelationPValue(double correlation, std::uint64_t draws);

// Cramer's V of a pair test: 0 for no dependence, 1 for each draw fixed by the one before.
double cramersV(const PairTest& pairs);

// A line in plain words for each weakness: a cycle, negative stream errors, an uneven spread of
// d1 or d3, a strong dependence of d1 or d3 on the draws before, a share of ones of d2 far from
// half, runs of d2 far from those of independent draws, d2 of 2 or more. Empty when there is
// none.
std::vector<std::string> analysisFindings(const StreamAnalysis& analysis);

}  // namespace morv

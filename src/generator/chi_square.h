#pragma once
// Pearson's chi-square test of counts against an even spread: how likely a spread at least as
// uneven is when every position is equally likely.

#include <cstdint>
#include <optional>
#include <span>

namespace morv {

struct ChiSquareTest {
  double statistic = 0;  // the sum over the positions of (count - expected)^2 / expected
  double degrees = 0;    // of freedom: the positions less one
  double pValue = 0;     // the chance of a statistic this large or larger under an even spread
};

// Below this many draws expected in a position (or a cell of a table) the statistic's
// distribution is too far from the chi-square for its p-value to mean anything.
inline constexpr double kLeastExpectedCount = 5;

// The test of the counts, one a position, against the same expected count at every position.
// Nothing when there are fewer than two positions or fewer than kLeastExpectedCount draws expected
// at each, where it means nothing.
std::optional<ChiSquareTest> chiSquareAgainstEven(std::span<const std::uint64_t> counts);

// The chance that a chi-square variable of `degrees` degrees of freedom (at least 1) is at least
// `statistic` (0 or more).
double chiSquareUpperTail(double statistic, double degrees);

}  // namespace morv

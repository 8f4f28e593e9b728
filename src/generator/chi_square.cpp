#include "generator/chi_square.h"

#include <boost/math/distributions/chi_squared.hpp>

namespace morv {

double chiSquareUpperTail(double statistic, double degrees) {
  // The complement is computed as such, so a tiny chance is not lost to 1 - (almost 1).
  return boost::math::cdf(boost::math::complement(boost::math::chi_squared(degrees), statistic));
}

std::optional<ChiSquareTest> chiSquareAgainstEven(std::span<const std::uint64_t> counts) {
  double draws = 0;
  for (const std::uint64_t count : counts) draws += static_cast<double>(count);
  if (counts.size() < 2 || draws == 0) return std::nullopt;
  const double expected = draws / static_cast<double>(counts.size());
  ChiSquareTest test;
  for (const std::uint64_t count : counts) {
    const double off = static_cast<double>(count) - expected;
    test.statistic += off * off / expected;
  }
  test.degrees = static_cast<double>(counts.size() - 1);
  test.pValue = chiSquareUpperTail(test.statistic, test.degrees);
  return test;
}

}  // namespace morv

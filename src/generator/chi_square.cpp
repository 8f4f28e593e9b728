#include "generator/chi_square.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "common/maths.h"

namespace morv {

namespace {

// The upper tail of the chi-square distribution is the regularized upper incomplete gamma
// function Q(a, x) = Gamma(a, x) / Gamma(a) at a = degrees / 2 and x = statistic / 2. Both ways
// of computing it below are x^a e^-x / Gamma(a) times a sum or a fraction:
//
// - Below x = a + 1, Q = 1 - P with P(a, x) the power series of x^n / (a (a + 1) ... (a + n))
//   over n from 0, whose terms fall from the first on. There Q is above 0.08 (the least is
//   at a = 1/2, one degree, as x nears 3/2), so 1 - P loses no more than a few bits of Q.
// - From x = a + 1 on, Q itself: the continued fraction 1 / (x + 1 - a - 1 (1 - a) / (x + 3 - a
//   - 2 (2 - a) / (x + 5 - a - ...))), evaluated front to back by the modified Lentz method, so
//   that a tiny tail keeps its relative precision.
//
// Each needs some tens of terms, and for large a up to some eight times the root of a (800 at
// 20,000 degrees). The factor and the sum or fraction are multiplied as the exponential of the
// sum of their logarithms, so that a far tail neither overflows nor underflows on the way (the
// factor alone is 10^-421 for 10 degrees at 2,000); a tail below the least normal double is 0.
// The logarithms are summed in long double: at 8,191 degrees, the most the key analysis tests,
// both a ln x and ln Gamma(a) are near 3 x 10^4 and cancel to a few units, and the 11 bits that
// long double holds beyond a double keep the result's own. Above the least normal double the
// relative error against values worked out to 50 digits was below 5 x 10^-15 up to 8,191 degrees
// and 1.4 x 10^-14 at 20,000; it grows with ln Gamma(a), whose last bit it is, to 5 x 10^-13 at
// a million.

constexpr long double kLogLeastNormal = -1022 * std::numbers::ln2_v<long double>;

long double wideLog(double y) { return maths::log(static_cast<long double>(y)); }

// ln(x^a e^-x / Gamma(a)) for a > 0 and x > 0. std::lgamma stores the sign of Gamma(a) in the C
// library's signgam, one for the whole process, which analyses on several threads at once would
// all write: lgammal_r (maths::logGamma) hands the sign back instead (it is always + here, a
// being positive).
long double logPrefactor(double a, double x) {
  const long double wideA = a;
  int sign = 0;
  return wideA * wideLog(x) - x - maths::logGamma(wideA, &sign);
}

// e^t as a double for t of at most 0 (a chance: 1 from 0 on), and 0 where it is below the least
// normal double.
double chanceOfLog(long double t) {
  if (!(t >= kLogLeastNormal)) return 0;
  if (t >= 0) return 1;
  return static_cast<double>(maths::exp(t));
}

// Far more terms than any a of the program needs; only a bound.
constexpr int kMaxTerms = 1000000;
// Lentz's stand-in for a denominator of 0: a power of two, so that 1 / kTiny is exact.
constexpr double kTiny = 0x1p-1000;

double lowerSeries(double a, double x) {
  double term = 1 / a;
  double sum = term;
  for (int n = 1; n < kMaxTerms && sum + term != sum; ++n) {
    term *= x / (a + n);
    sum += term;
  }
  return sum;
}

double upperFraction(double a, double x) {
  // The method's first step from f = C = kTiny and D = 0 gives C = (x + 1 - a) + 1 / kTiny,
  // which is 1 / kTiny, and f = D = 1 / (x + 1 - a).
  double denominator = x + 1 - a;
  double c = 1 / kTiny;
  double d = 1 / denominator;
  double fraction = d;
  for (int n = 1; n < kMaxTerms; ++n) {
    const double numerator = -n * (n - a);
    denominator += 2;
    d = denominator + numerator * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = denominator + numerator / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1 / d;
    const double change = c * d;
    fraction *= change;
    if (std::fabs(change - 1) < std::numeric_limits<double>::epsilon()) break;
  }
  return fraction;
}

double upperGammaRatio(double a, double x) {
  if (std::isnan(a) || std::isnan(x)) return std::numeric_limits<double>::quiet_NaN();
  // Below the least normal double P is about 10^-154 or less for a of 1/2 or more.
  if (x < std::numeric_limits<double>::min()) return 1;
  if (std::isinf(x)) return 0;
  if (x < a + 1) return 1 - chanceOfLog(logPrefactor(a, x) + wideLog(lowerSeries(a, x)));
  return chanceOfLog(logPrefactor(a, x) + wideLog(upperFraction(a, x)));
}

}  // namespace

double chiSquareUpperTail(double statistic, double degrees) {
  return upperGammaRatio(degrees / 2, statistic / 2);
}

std::optional<ChiSquareTest> chiSquareAgainstEven(std::span<const std::uint64_t> counts) {
  double draws = 0;
  for (const std::uint64_t count : counts) draws += static_cast<double>(count);
  if (counts.size() < 2) return std::nullopt;
  const double expected = draws / static_cast<double>(counts.size());
  if (!(expected >= kLeastExpectedCount)) return std::nullopt;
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

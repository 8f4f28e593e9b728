#include "generator/chi_square.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/ieee_double.h"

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
// The logarithms are summed in long double: at 20,000 degrees a ln x and ln Gamma(a) are near
// 10^5, and even taken together as below, their parts are hundreds or thousands that cancel to a
// few units. Above the least normal double the relative error against values worked out to 50
// digits was below 10^-14 up to 100,000 degrees and below 10^-13 up to a million.
//
// The program works out its own ln, exp and ln Gamma (Stirling's series from 16 on, the recurrence
// Gamma(a + 1) = a Gamma(a) below), so that it need not load the maths library (CMakeLists.txt):
// the library's double exp, log and lgamma choose their code by the processor through the
// loader, which only the shared library can do, and the long double ones of its archive set
// errno through a symbol private to the C library.

constexpr long double kLogTwo = 0.693147180559945309417232121458176568075L;
constexpr long double kRootTwo = 1.41421356237309504880168872420969807857L;
constexpr long double kHalfLogTwoPi = 0.918938533204672741780329736405617639861L;
// ln of the least normal double, 2^-1022.
constexpr long double kLogLeastNormal = -1022 * kLogTwo;

// 2^e for e from -1022 to 1023, built from its bits.
double powerOfTwo(int e) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
}

// ln y for a finite y > 0: y = 2^k m with m within a factor of root 2 of 1 (k from the exponent
// of y as a double, once y is brought into the doubles' normal range), and ln m = 2 atanh s with
// s = (m - 1) / (m + 1), the series 2 (s + s^3 / 3 + s^5 / 5 + ...). |s| is below 0.172, so the
// terms to s^25 leave out less than 10^-21 of the sum.
long double naturalLog(long double y) {
  int k = 0;
  // Long double exponents stay within 2^-16446 and 2^16384.
  for (int i = 0; i < 17 && y < 0x1p-1000L; ++i, k -= 1000) y *= 0x1p1000L;
  for (int i = 0; i < 17 && y > 0x1p1000L; ++i, k += 1000) y *= 0x1p-1000L;
  const int e = static_cast<int>(std::bit_cast<std::uint64_t>(static_cast<double>(y)) >> 52) - 1023;
  long double m = y * powerOfTwo(-e);
  k += e;
  if (m > kRootTwo) {
    m /= 2;
    ++k;
  }
  const long double s = (m - 1) / (m + 1);
  const long double square = s * s;
  long double series = 0;
  for (int odd = 25; odd >= 1; odd -= 2) series = series * square + 1.0L / odd;
  return k * kLogTwo + 2 * s * series;
}

// e^t as a double for t of at most 0 (a chance: 1 from 0 on), and 0 where it is below the least
// normal double. t = k ln 2 + r with k whole and |r| at most ln 2 / 2, and e^r by its Taylor
// series, whose terms to r^20 / 20! leave out less than 10^-29.
double chanceOfLog(long double t) {
  if (!(t >= kLogLeastNormal)) return 0;
  if (t >= 0) return 1;
  const int k = static_cast<int>(t / kLogTwo - 0.5L);  // the nearest whole number, as t < 0
  const long double r = t - k * kLogTwo;
  long double series = 1;
  for (int n = 20; n >= 1; --n) series = 1 + series * r / n;
  return static_cast<double>(series * powerOfTwo(k));
}

constexpr long double kStirlingFrom = 16;
// Stirling's series: ln Gamma(b) = (b - 1/2) ln b - b + ln(2 pi) / 2 + S(b), with S(b) the sum
// over k from 1 of B(2k) / (2k (2k - 1) b^(2k - 1)) and B the Bernoulli numbers. Its error is
// below the first term left out, 3617 / (122400 b^15), under 3 x 10^-20 from 16 on. The terms
// of S are here from the last to the first, for Horner's rule in 1 / b^2.
constexpr long double kStirlingTerms[] = {1.0L / 156,  -691.0L / 360360, 1.0L / 1188, -1.0L / 1680,
                                          1.0L / 1260, -1.0L / 360,      1.0L / 12};

// ln(x^a e^-x / Gamma(a)) for a > 0 and x > 0. With b = a + n the first at kStirlingFrom or more,
// Gamma(a) = Gamma(b) / (a (a + 1) ... (b - 1)); a ln x - (b - 1/2) ln b is taken as
// a ln(x / b) - (n - 1/2) ln b, so that the large parts cancel before they are rounded.
long double logPrefactor(double a, double x) {
  long double b = a;
  long double shiftProduct = 1;
  int shifts = 0;
  while (b < kStirlingFrom) {
    shiftProduct *= b;
    b += 1;
    ++shifts;
  }
  const long double inverse = 1 / b;
  const long double inverseSquare = inverse * inverse;
  long double stirling = 0;
  for (const long double term : kStirlingTerms) stirling = stirling * inverseSquare + term;
  stirling *= inverse;
  return a * naturalLog(x / b) + (b - x) - (shifts - 0.5L) * naturalLog(b) - kHalfLogTwoPi -
         stirling + naturalLog(shiftProduct);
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
  if (x < a + 1) return 1 - chanceOfLog(logPrefactor(a, x) + naturalLog(lowerSeries(a, x)));
  return chanceOfLog(logPrefactor(a, x) + naturalLog(upperFraction(a, x)));
}

}  // namespace

double chiSquareUpperTail(double statistic, double degrees) {
  return upperGammaRatio(degrees / 2, statistic / 2);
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

/*
 * Checks rounding to whole numbers against tables of inputs and expected results. Ties go to the
 * even neighbour, the forms of the rounding must agree down to the sign of a zero, and the integer
 * conversions fail with Overflow when the rounded value does not fit.
 */
#include "common/whole_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "support/expect_failure.h"

namespace morv {
namespace {

TEST(WholeNumber, RoundsHalvesToEven) {
  // The range applies to the rounded value: -32768.5 is a tie that goes to even -32768, which
  // still fits.
  const struct {
    double in;
    int out;
  } cases[] = {{2.5, 2},         {3.5, 4},          {-2.5, -2},        {-3.5, -4},
               {0.5, 0},         {1.5, 2},          {2.4999, 2},       {-0.2, 0},
               {32767.0, 32767}, {32767.49, 32767}, {-32768.5, -32768}};
  for (const auto& c : cases) EXPECT_EQ(toInt16(c.in), c.out) << c.in;
}

#if defined(__x86_64__)
// The attribute enables SSE4.1 for this function alone, so it may run only after the CPU check
// below.
[[gnu::target("sse4.1")]] double roundedBySse41(double value) { return roundHalfEvenSse41(value); }
#endif

// The inline rounding of the step loops, compiled as they compile it where this CPU allows,
// gives roundHalfEven's every bit: the sign of a zero, halves next to 2^52 and the largest
// doubles included.
TEST(WholeNumber, InlineRoundingAgreesWithRoundHalfEven) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kLargest = std::numeric_limits<double>::max();
  constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  // 0.49999999999999994 is the largest double below 0.5; adding 0.5 and taking the floor would
  // give 1.
  const struct {
    double in;
    double out;
  } cases[] = {{0.5, 0.0},
               {1.5, 2.0},
               {2.5, 2.0},
               {-0.5, -0.0},
               {-2.5, -2.0},
               {-3.5, -4.0},
               {-0.4, -0.0},
               {0.49999999999999994, 0.0},
               {kTiny, 0.0},
               {-kTiny, -0.0},
               {0.0, 0.0},
               {-0.0, -0.0},
               {0x1p52 - 0.5, 0x1p52},
               {0x1p52 - 1.5, 0x1p52 - 2},
               {-(0x1p52 - 0.5), -0x1p52},
               {0x1p52 + 1, 0x1p52 + 1},
               {0x1p53 - 1, 0x1p53 - 1},
               {-1e300, -1e300},
               {kLargest, kLargest},
               {kInf, kInf},
               {-kInf, -kInf}};
  // Failure messages print the index in this list.
  std::vector<double (*)(double)> forms = {roundHalfEven, roundHalfEvenSse41};
#if defined(__x86_64__)
  if (__builtin_cpu_supports("sse4.1")) forms.push_back(roundedBySse41);
#endif
  for (std::size_t form = 0; form < forms.size(); ++form) {
    for (const auto& c : cases) {
      const double got = forms[form](c.in);
      EXPECT_EQ(got, c.out) << "form " << form << ", " << c.in;
      // -0.0 == 0.0 holds, so the comparison above cannot tell the zeros apart.
      EXPECT_EQ(std::signbit(got), std::signbit(c.out)) << "form " << form << ", " << c.in;
    }
    // NaN equals nothing, itself included, so it cannot be a table row.
    EXPECT_TRUE(std::isnan(forms[form](std::numeric_limits<double>::quiet_NaN()))) << form;
  }
}

TEST(WholeNumber, OutOfRangeIsOverflow) {
  // 32767.5 ties to even 32768, one too many; -32768.51 rounds to -32769.
  for (double v : {32767.5, 32768.0, -32768.51, 1e300, -1e300}) {
    EXPECT_FAILURE(toInt16(v), FailureKind::Overflow, "Overflow") << v;
  }
  EXPECT_EQ(toInt32(2147483647.4), 2147483647);
  EXPECT_FAILURE(toInt32(2147483647.5), FailureKind::Overflow, "Overflow");
  EXPECT_EQ(toInt64(2147483648.0), 2147483648LL);
  // This is 2^63; the largest 64-bit integer, 2^63 - 1, has no double of its own.
  EXPECT_FAILURE(toInt64(9223372036854775808.0), FailureKind::Overflow, "Overflow");
}

}  // namespace
}  // namespace morv

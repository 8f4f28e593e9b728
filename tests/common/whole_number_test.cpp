/*
 * Checks that conversion from double to 16, 32 and 64 bit integers rounds first, with halves going
 * to the even neighbour, and tests the range on the rounded result.
 */
#include "common/whole_number.h"

#include <gtest/gtest.h>

#include "support/expect_failure.h"

namespace morv {
namespace {

TEST(WholeNumber, RoundsHalvesToEven) {
  const struct {
    double in;
    int out;
  } cases[] = {{2.5, 2},         {3.5, 4},          {-2.5, -2},        {-3.5, -4},
               {0.5, 0},         {1.5, 2},          {2.4999, 2},       {-0.2, 0},
               {32767.0, 32767}, {32767.49, 32767}, {-32768.5, -32768}};
  for (const auto& c : cases) EXPECT_EQ(toInt16(c.in), c.out) << c.in;
}

TEST(WholeNumber, OutOfRangeIsOverflow) {
  // 32767.5 rounds to the even 32768, which is too large, whereas -32768.5 above rounds to -32768
  // and fits.
  for (double v : {32767.5, 32768.0, -32768.51, 1e300, -1e300}) {
    EXPECT_FAILURE(toInt16(v), "Overflow") << v;
  }
  EXPECT_EQ(toInt32(2147483647.4), 2147483647);
  EXPECT_FAILURE(toInt32(2147483647.5), "Overflow");
  EXPECT_EQ(toInt64(2147483648.0), 2147483648LL);
  // This is 2^63, one more than the largest 64-bit value.
  EXPECT_FAILURE(toInt64(9223372036854775808.0), "Overflow");
}

}  // namespace
}  // namespace morv

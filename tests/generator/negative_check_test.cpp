/*
 * Checks that refreshDue picks out the multiples of 100, on both sides of the signed 32-bit limit.
 */
#include "generator/negative_check.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace morv {
namespace {

TEST(NegativeCheckRefresh, EveryHundredthIterationAlsoBeyond32Bits) {
  // Wrapped to 32 bits, 2147483700 would become -2147483596, which is no multiple of 100, so a
  // narrowed count fails here.
  const struct {
    std::int64_t iterations;
    bool due;
  } cases[] = {{1, false},         {99, false},         {100, true},
               {150, false},       {2147483600, true},  {2147483648, false},
               {2147483700, true}, {2147483701, false}, {9007199254740900, true}};
  for (const auto& c : cases) EXPECT_EQ(refreshDue(c.iterations), c.due) << c.iterations;
}

}  // namespace
}  // namespace morv

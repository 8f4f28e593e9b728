#include "host/maths_library.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morv {
namespace {

// The functions loaded are the ones a program that links the maths library calls: the same
// results to the bit, so that the statistics do not depend on how the library came in.
TEST(MathsLibrary, GivesWhatTheLinkedFunctionsGive) {
  const WideMaths& maths = loadedWideMaths();
  for (const long double x : {0.5L, 1.0L, 2.5L, 7.0L, 4095.5L, 10'000.25L, 1e-300L}) {
    SCOPED_TRACE(static_cast<double>(x));
    EXPECT_EQ(maths.log(x), std::log(x));
    EXPECT_EQ(maths.exp(-x), std::exp(-x));
    EXPECT_EQ(maths.lgamma(x), std::lgamma(x));
  }
  EXPECT_EQ(&loadedWideMaths(), &maths);  // loaded once
}

}  // namespace
}  // namespace morv

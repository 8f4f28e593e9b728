#include "generator/key_sensitivity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "generator/chaos_generator.h"
#include "generator/warm_up.h"
#include "support/key_sets.h"

namespace morv {
namespace {

TEST(KeySensitivity, NeighboursAreOneMoreOrTheNextDouble) {
  struct Case {
    double value;
    double neighbour;
  };
  const Case cases[] = {
      {1000003, 1000004},
      {-3, -2},
      {0, 1},
      {999999999999999, 1e15},
      {0x1p53, 0x1p53 + 2},  // beyond 2^53 one more is no double
      {2.6667, std::nextafter(2.6667, 3.0)},
      {0.01, std::nextafter(0.01, 1.0)},
  };
  for (const Case& c : cases) EXPECT_EQ(neighbourValue(c.value), c.neighbour) << c.value;
  EXPECT_EQ(generatorKey("B"), &KeySet::B);
  EXPECT_EQ(generatorKey("Begin"), nullptr);
  EXPECT_EQ(generatorKey("m"), nullptr);
  EXPECT_THROW(measureSensitivity(test::suggestedKeys(), "BlockSize", 10), std::invalid_argument);
}

// At X = Y = Z = 0 the stream stands still at the Lorenz equations' fixed point, and the
// derivative of a step is the same matrix at every step: the exponent is the logarithm of its
// largest eigenvalue, 1 + D (-(O + 1) + root((O - 1)^2 + 4 O R)) / 2 (the block of X and Y; Z's
// own is 1 - D B). A key of the field that moves by one double changes no draw there.
TEST(KeySensitivity, LyapunovExponentAtTheFixedPointInClosedForm) {
  KeySet keys = test::suggestedKeys();
  keys.X = keys.Y = keys.Z = 0;
  const double O = keys.O, R = keys.R, D = keys.D;
  const double largest = 1 + D * (-(O + 1) + std::sqrt((O - 1) * (O - 1) + 4 * O * R)) / 2;
  const KeySensitivity sensitivity = measureSensitivity(keys, "D", 5000, 20000);
  ASSERT_TRUE(sensitivity.lyapunov);
  EXPECT_NEAR(*sensitivity.lyapunov, std::log(largest), 1e-3);
  EXPECT_EQ(sensitivity.lyapunovSteps, 20000U);
  EXPECT_FALSE(sensitivity.firstDifference);
  EXPECT_EQ(sameDraws(sensitivity), 5000U);
  EXPECT_EQ(sensitivity.warmUp, 32U);
  EXPECT_EQ(sensitivity.neighbour, std::nextafter(D, 1.0));
  EXPECT_FALSE(sensitivity.oneMore);
  EXPECT_TRUE(measureSensitivity(keys, "M", 10, 10).oneMore);
  EXPECT_FALSE(measureSensitivity(keys, "R", 10, 0).lyapunov);  // no steps, no exponent
}

// The first difference is where two generators stepped one by one from the two key sets first
// draw differently (on the path of the run: the tests run on each); the draws before it after the
// warm-up are those a file of either key set shares.
TEST(KeySensitivity, FirstDifferenceIsWhereTheDrawsFirstDiffer) {
  const KeySet keys = test::shortCycleKeys();
  for (const char* key : {"M", "O", "R", "B", "D", "X", "Y", "Z"}) {
    KeySet neighbour = keys;
    neighbour.*generatorKey(key) = neighbourValue(keys.*generatorKey(key));
    ChaosGenerator a;
    ChaosGenerator b;
    a.resetFromKeys(keys);
    b.resetFromKeys(neighbour);
    std::uint64_t first = 0;
    for (std::uint64_t step = 1; step <= 100000 && first == 0; ++step) {
      a.step();
      b.step();
      if (a.d1() != b.d1() || a.d2() != b.d2() || a.d3() != b.d3()) first = step;
    }
    const KeySensitivity sensitivity = measureSensitivity(keys, key, 100000 - 32, 10);
    if (first == 0) {
      EXPECT_FALSE(sensitivity.firstDifference) << key;
      continue;
    }
    ASSERT_TRUE(sensitivity.firstDifference) << key;
    EXPECT_EQ(*sensitivity.firstDifference, first) << key;
    EXPECT_EQ(sameDraws(sensitivity), first > 33 ? first - 33 : 0) << key;
  }
}

}  // namespace
}  // namespace morv

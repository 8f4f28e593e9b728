/*
 * Checks the drawing of random key sets from the bottom up: the prime test and search, then
 * drawWhole, which maps a fraction from 0 up to but not including 1 onto a range of whole numbers,
 * then drawKeySet, which takes its source of fractions as a function. That lets the tests use a
 * seeded generator for ordinary sets and constant functions for the ends of the ranges.
 * expectInRanges holds the rules that both kinds of set must meet.
 */
#include "keys/key_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "keys/key_file.h"

namespace morv {
namespace {

// Slow but plain, to compare isPrime with; it is called only below 100,000, where d * d cannot
// overflow.
bool primeByTrialDivision(std::uint64_t n) {
  if (n < 2) return false;
  for (std::uint64_t d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

TEST(KeyDraw, PrimesAreTold64BitsWide) {
  for (std::uint64_t n = 0; n < 100'000; ++n) {
    ASSERT_EQ(isPrime(n), primeByTrialDivision(n)) << n;
  }
  struct Case {
    std::uint64_t n;
    bool prime;
  };
  // These lie past the reach of the loop above. The pseudoprimes pass a strong test to several
  // small bases, so they show whether isPrime tries enough of them.
  const std::vector<Case> cases = {
      {1'000'003, true},
      {999'999'937, true},  // the largest prime below 10^9
      {999'999'999, false},
      {3'215'031'751, false},               // a strong pseudoprime to the bases 2, 3, 5 and 7
      {3'825'123'056'546'413'051, false},   // one to every base up to 23
      {4'294'967'291, true},                // the largest below 2^32
      {4'294'967'297, false},               // 641 x 6700417
      {18'446'744'073'709'551'557U, true},  // the largest below 2^64
      {18'446'744'073'709'551'615U, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isPrime(c.n), c.prime) << c.n;
  // Past the end of its range the search goes on from the start.
  EXPECT_EQ(primeFrom(999'999'938, 10'000'000, 999'999'999), 10'000'019U);
  EXPECT_EQ(primeFrom(1'000'000, 10, 2'000'000), 1'000'003U);
}

TEST(KeyDraw, WholeNumbersStayInTheirRangeAtBothEnds) {
  const double justBelowOne = std::nextafter(1.0, 0.0);
  // Both ends count, so 5 to 20 is 16 values: 0.5 gives 5 + 8 = 13, and the largest fraction gives
  // 20, not 21.
  for (const auto& [value, low, high, expected] :
       std::vector<std::tuple<double, std::uint64_t, std::uint64_t, std::uint64_t>>{
           {0, 5, 20, 5}, {justBelowOne, 5, 20, 20}, {0.5, 5, 20, 13}, {0.7, 3, 3, 3}}) {
    EXPECT_EQ(drawWhole([v = value] { return v; }, low, high), expected) << value;
  }
  // Spans that a double does not hold exactly, rounded up on their way to one.
  for (const std::uint64_t high :
       {(std::uint64_t{1} << 53) + 2, (std::uint64_t{1} << 62) + 1023, ~std::uint64_t{0}}) {
    // From 0 to the largest 64-bit number there are 2^64 values, a count that 64 bits cannot hold.
    const std::uint64_t top = drawWhole([justBelowOne] { return justBelowOne; }, 0, high);
    EXPECT_LE(top, high);
    // The result must still come near the top: for 2^53 + 2 the gap has to be below 8.
    EXPECT_GT(top, high - (high >> 50)) << high;
  }
}

// What the key entry screen asks for, and what the draws promise beyond it.
void expectInRanges(const KeySet& keys) {
  using R = KeyDrawRanges;
  const auto isWhole = [](double v) { return v == std::floor(v); };
  const auto tenThousandths = [](double v) {
    // Most such decimals have no exact double, so the multiple is compared within a small
    // tolerance.
    return std::abs(v * 10'000 - std::round(v * 10'000)) < 1e-6;
  };
  EXPECT_TRUE(isWhole(keys.M) && keys.M >= R::kMinM && keys.M <= R::kMaxM) << keys.M;
  EXPECT_TRUE(isPrime(static_cast<std::uint64_t>(keys.M))) << keys.M;
  EXPECT_TRUE(isWhole(keys.O) && keys.O >= R::kMinO && keys.O <= R::kMaxO) << keys.O;
  EXPECT_TRUE(isWhole(keys.R) && keys.R >= R::kMinR && keys.R <= R::kMaxR) << keys.R;
  // B stops short of 5, so a fraction just below 1 must not be rounded up to it.
  EXPECT_TRUE(tenThousandths(keys.B) && keys.B >= 1 && keys.B < 5) << keys.B;
  EXPECT_TRUE(tenThousandths(keys.D) && keys.D >= .005 && keys.D <= .03) << keys.D;
  EXPECT_TRUE(isWhole(keys.X) && isWhole(keys.Y) && isWhole(keys.Z));
  // Each of these bounds the next: an X of 5,000,000 lets Y run from 500 to 50,000, and a Y of
  // 1,000 lets Z run from 10 to 100.
  EXPECT_TRUE(keys.X >= std::floor(keys.M / 10) && keys.X < keys.M) << keys.X;
  EXPECT_TRUE(keys.Y >= keys.X / 10'000 && keys.Y <= keys.X / 100) << keys.Y;
  EXPECT_TRUE(keys.Z >= 1 && keys.Z >= keys.Y / 100 && keys.Z <= keys.Y / 10) << keys.Z;
  EXPECT_TRUE(isWhole(keys.Begin) && keys.Begin >= 1 && keys.Begin <= 1000) << keys.Begin;
  EXPECT_TRUE(isWhole(keys.BlockSize) && keys.BlockSize > 15 && keys.BlockSize < 1001);
}

TEST(KeyDraw, KeySetsInTheRangesThatTheKeyFileGivesBackExactly) {
  // The fixed seed makes the engine repeat its numbers, so a failing set can be met again.
  std::mt19937_64 engine(20'261'222);
  const UniformDraw draw = [&engine] { return std::generate_canonical<double, 53>(engine); };
  std::set<std::tuple<double, double, double, double>> seen;
  for (int i = 0; i < 200; ++i) {
    const KeySet keys = drawKeySet({}, draw);
    expectInRanges(keys);
    EXPECT_EQ(keys.Printable, "Y");
    EXPECT_EQ(keys.Bits, "8");
    // The numbers are compared exactly, so the key file's text must hold each of them in full.
    const KeySet back = parseLaidOutKeyFile(formatKeyFile("drawn", keys)).keys;
    EXPECT_EQ(std::tie(back.M, back.O, back.R, back.B, back.D, back.X, back.Y, back.Z, back.Begin,
                       back.BlockSize, back.Printable, back.Bits),
              std::tie(keys.M, keys.O, keys.R, keys.B, keys.D, keys.X, keys.Y, keys.Z, keys.Begin,
                       keys.BlockSize, keys.Printable, keys.Bits));
    seen.insert({keys.M, keys.X, keys.Y, keys.Z});
  }
  EXPECT_EQ(seen.size(), 200U);
}

// The choices are kept, and the draws' extremes are still in the ranges.
TEST(KeyDraw, ChoicesAndTheEndsOfTheRanges) {
  const KeySet chosen =
      drawKeySet({.blockSize = 100, .eightBits = false, .printable = false}, [] { return 0.3; });
  EXPECT_EQ(chosen.BlockSize, 100);
  EXPECT_EQ(chosen.Bits, "7");
  EXPECT_EQ(chosen.Printable, "N");
  // The same extreme fraction answers each draw, so a set is checked with all its draws low and
  // then with all of them high.
  for (const double value : {0.0, std::nextafter(1.0, 0.0)}) {
    SCOPED_TRACE(value);
    expectInRanges(drawKeySet({}, [value] { return value; }));
  }
}

}  // namespace
}  // namespace morv

#include "keys/key_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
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

// The word that is the fraction u of 2^64.
std::uint64_t wordOf(double u) { return static_cast<std::uint64_t>(std::ldexp(u, 64)); }

constexpr std::uint64_t kLastWord = ~std::uint64_t{0};

// Words in turn, counting how many were taken.
struct CountedWords {
  std::vector<std::uint64_t> words;
  std::size_t taken = 0;
  std::uint64_t operator()() { return words[taken++ % words.size()]; }
};

TEST(KeyDraw, WholeNumbersStayInTheirRangeAtBothEnds) {
  for (const auto& [word, low, high, expected] :
       std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t>>{
           {0, 5, 20, 5},
           {kLastWord, 5, 20, 20},
           {wordOf(0.5), 5, 20, 13},
           {wordOf(0.7), 3, 3, 3},
           {kLastWord, 0, kLastWord, kLastWord}}) {
    EXPECT_EQ(drawWhole([w = word] { return w; }, low, high), expected) << word;
  }
  // Spans whose runs leave the last words over: a source that gives nothing else ends all the
  // same, at the top of the range.
  for (const std::uint64_t high :
       {(std::uint64_t{1} << 53) + 2, (std::uint64_t{1} << 62) + 1023, kLastWord - 1}) {
    CountedWords last{{kLastWord}};
    EXPECT_EQ(drawWhole(std::ref(last), 0, high), high) << high;
    EXPECT_EQ(last.taken, static_cast<std::size_t>(kMostRedraws));
  }
}

// Every number of a range takes a run of words of one length, so each is alike likely; the words
// beyond the last run are drawn again. Three numbers take runs of (2^64 - 1) / 3 words, which
// leaves the last word over.
TEST(KeyDraw, WholeNumbersTakeRunsOfWordsOfOneLength) {
  const std::uint64_t run = kLastWord / 3;
  for (const auto& [word, expected] :
       std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 10},
                                                            {run - 1, 10},
                                                            {run, 11},
                                                            {2 * run - 1, 11},
                                                            {2 * run, 12},
                                                            {3 * run - 1, 12}}) {
    EXPECT_EQ(drawWhole([w = word] { return w; }, 10, 12), expected) << word;
  }
  CountedWords overAndIn{{kLastWord, kLastWord, run}};
  EXPECT_EQ(drawWhole(std::ref(overAndIn), 10, 12), 11U);
  EXPECT_EQ(overAndIn.taken, 3U);
  // A range of a power of two takes every word.
  CountedWords top{{kLastWord}};
  EXPECT_EQ(drawWhole(std::ref(top), 0, 1023), 1023U);
  EXPECT_EQ(top.taken, 1U);
}

// M is drawn among the odd numbers until one is prime, not taken as the first prime after one:
// that would favour the primes after long gaps.
TEST(KeyDraw, MIsAPrimeDrawnAmongTheOddNumbers) {
  // 14,000,001 = 3 x 4,666,667 is not prime, and the first prime after it is 14,000,029;
  // 10,000,019 is prime.
  ASSERT_FALSE(isPrime(14'000'001));
  ASSERT_EQ(primeFrom(14'000'001, KeyDrawRanges::kMinM, KeyDrawRanges::kMaxM), 14'000'029U);
  const std::uint64_t halves = KeyDrawRanges::kMaxM / 2 - KeyDrawRanges::kMinM / 2 + 1;
  const std::uint64_t run = kLastWord / halves;  // 2^64 / halves, rounded down: no power of two
  const auto wordFor = [&](std::uint64_t odd) {
    return (odd / 2 - KeyDrawRanges::kMinM / 2) * run;
  };
  CountedWords words{{wordFor(14'000'001), wordFor(10'000'019), 0}};
  EXPECT_EQ(drawKeySet({}, std::ref(words)).M, 10'000'019);
  // A source that never gives a prime ends with the first prime from its last odd number.
  CountedWords never{{wordFor(14'000'001)}};
  EXPECT_EQ(drawKeySet({}, std::ref(never)).M, 14'000'029);
  EXPECT_GE(never.taken, static_cast<std::size_t>(kMostPrimeDraws));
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
  std::mt19937_64 engine(20'261'222);
  const UniformWords words = [&engine] { return engine(); };
  std::set<std::tuple<double, double, double, double>> seen;
  for (int i = 0; i < 200; ++i) {
    const KeySet keys = drawKeySet({}, words);
    expectInRanges(keys);
    EXPECT_EQ(keys.Printable, "Y");
    EXPECT_EQ(keys.Bits, "8");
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
  const KeySet chosen = drawKeySet({.blockSize = 100, .eightBits = false, .printable = false},
                                   [] { return wordOf(0.3); });
  EXPECT_EQ(chosen.BlockSize, 100);
  EXPECT_EQ(chosen.Bits, "7");
  EXPECT_EQ(chosen.Printable, "N");
  for (const std::uint64_t word : {std::uint64_t{0}, kLastWord}) {
    SCOPED_TRACE(word);
    expectInRanges(drawKeySet({}, [word] { return word; }));
  }
}

}  // namespace
}  // namespace morv

#include "host/system_random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>

namespace morv {
namespace {

// The kernel's words, many buffers' worth, as sane as a uniform source's: every bit is 1 about
// half the time, the low bytes spread evenly, and the values lie in [0, 1). The bounds are wide
// (each some ten standard deviations out), so only a broken source fails them.
TEST(SystemRandom, WordsAndValuesLookUniform) {
  SystemRandom random;
  constexpr int kWords = 20'000;  // 625 fetches of 32 words
  std::array<int, 64> ones{};
  std::array<int, 256> lowBytes{};
  std::set<std::uint64_t> seen;
  for (int i = 0; i < kWords; ++i) {
    const std::uint64_t word = random.word();
    for (std::size_t bit = 0; bit < 64; ++bit) ones[bit] += static_cast<int>((word >> bit) & 1);
    ++lowBytes[word & 0xFF];
    seen.insert(word);
  }
  for (std::size_t bit = 0; bit < 64; ++bit) {
    EXPECT_GT(ones[bit], kWords * 45 / 100) << "bit " << bit;
    EXPECT_LT(ones[bit], kWords * 55 / 100) << "bit " << bit;
  }
  // Chi-square over 256 cells, 255 degrees: its mean is 255 and its deviation about 22.6.
  double chiSquare = 0;
  const double expected = kWords / 256.0;
  for (const int count : lowBytes) chiSquare += (count - expected) * (count - expected) / expected;
  EXPECT_LT(chiSquare, 255 + 10 * 22.6);
  // Words repeat with odds of about 2^-37 in this many: a repeat is a buffer given out twice.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWords));

  double sum = 0;
  for (int i = 0; i < kWords; ++i) {
    const double value = random.next();
    ASSERT_GE(value, 0.0);
    ASSERT_LT(value, 1.0);
    sum += value;
  }
  // The mean of uniform values has a deviation of 1 / sqrt(12 x 20,000), about 0.002.
  EXPECT_NEAR(sum / kWords, 0.5, 0.02);
}

// Two sources never start alike: nothing is seeded from the clock or the process.
TEST(SystemRandom, TwoSourcesGiveDifferentWords) {
  SystemRandom one;
  SystemRandom other;
  EXPECT_NE(one.word(), other.word());
}

}  // namespace
}  // namespace morv

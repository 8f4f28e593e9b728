#include "cipher/block_bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cipher_rig.h"
#include "common/failure.h"
#include "common/secret_text.h"
#include "support/bit_passes.h"
#include "support/expect_failure.h"

namespace morv {
namespace {

using test::kEdgeBlockSizes;

// A table of n positions for blocks of `blockSize` bytes, its partners drawn in one of three
// ways: as the engine's steps give them (1 to blockSize + 1, often the same as the one before),
// anywhere from 1 to n, or only the first, the last and the position itself. Flip values are
// mostly 0 and 1, some 2, some far above, and a few below 0.
ScrambleTable randomTable(std::mt19937& random, int n, int blockSize, int kind) {
  ScrambleTable table;
  table.create(n);
  const auto below = [&random](int bound) {
    return std::uniform_int_distribution<int>(0, bound - 1)(random);
  };
  const auto partner = [&](int i, int before) {
    if (kind == 0) return below(10) < 6 ? before : 1 + below(std::min(blockSize + 1, n));
    if (kind == 1) return 1 + below(n);
    const int choices[] = {1, n, i};
    return choices[below(3)];
  };
  int first = 1;
  int second = 1;
  for (int i = 1; i <= n; ++i) {
    first = partner(i, first);
    second = partner(i, second);
    const int roll = below(100);
    const int flip = roll < 45   ? 0
                     : roll < 90 ? 1
                     : roll < 94 ? 2
                     : roll < 97 ? 3 + below(32765)
                                 : -1 - below(3);
    table[i] = {0, static_cast<std::int16_t>(first), static_cast<std::int16_t>(flip),
                static_cast<std::int16_t>(second)};
  }
  return table;
}

// Enciphering's passes, then deciphering's on their result; slot 0 is the alteration.
struct Pass {
  const char* name;
  int slot;
  bool rising;
};
constexpr Pass kEncipherThenDecipher[] = {
    {"first scramble", 1, true},  {"alteration", 0, true},
    {"second scramble", 3, true}, {"first inverse scramble", 3, false},
    {"restoration", 0, false},    {"second inverse scramble", 1, false}};

// What a pass did: the failure's text, or nothing.
template <typename Action>
std::string failureOf(Action&& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}

// Each byte as its digits, most significant first, and back; with 7 digits a byte of 128 or more
// is taken by its low bits.
TEST(BlockBits, SpellsEachByteMostSignificantDigitFirstAndReadsItBack) {
  const struct {
    int width;
    int byte;
    const char* digits;
  } cases[] = {{8, 0, "00000000"}, {8, 5, "00000101"}, {8, 128, "10000000"}, {8, 255, "11111111"},
               {7, 0, "0000000"},  {7, 1, "0000001"},  {7, 127, "1111111"},  {7, 200, "1001000"}};
  for (const auto& c : cases) {
    BlockBits bits(c.width, 1);
    bits.setValues(std::string(1, static_cast<char>(c.byte)));
    EXPECT_EQ(bits.text(), std::string(" ") + c.digits) << c.width << " " << c.byte;
    SecretText values;
    bits.readValues(values);
    EXPECT_EQ(values.view(), std::string(1, static_cast<char>(c.byte & ((1 << c.width) - 1))))
        << c.width << " " << c.byte;
  }
}

TEST(BlockBits, GivesThePlainPassesResultsForAnyTable) {
  std::mt19937 random(7);
  for (const int width : {8, 7}) {
    for (const int blockSize : kEdgeBlockSizes) {
      const int n = width * blockSize;
      for (int trial = 0; trial < 8; ++trial) {
        SCOPED_TRACE(testing::Message()
                     << width << " bits, block size " << blockSize << ", trial " << trial);
        ScrambleTable table = randomTable(random, n, blockSize, trial % 3);
        // The last two trials put one partner outside the bit text, in slot 1 or slot 3.
        if (trial >= 6) {
          const int spoilt[] = {0, -7, n + 1, 32767};
          table[1 + static_cast<int>(random() % n)][trial == 6 ? 1 : 3] =
              static_cast<std::int16_t>(spoilt[random() % 4]);
        }

        // Bytes of 128 or more with 7 bits too: each is taken by its low bits.
        SecretText values;
        std::string plain = " ";
        for (int j = 0; j < blockSize; ++j) {
          values += static_cast<char>(random() % 256);
          plain += bit_passes::digitsOf(width, static_cast<unsigned char>(values.view().back()));
        }
        BlockBits fast(width, blockSize);
        fast.setValues(values);
        ASSERT_EQ(fast.text(), plain);
        fast.noteTable(table);

        int plainAboveOne = 0;
        int fastAboveOne = 0;
        for (const Pass& pass : kEncipherThenDecipher) {
          const std::string plainFailure = failureOf([&] {
            if (pass.slot == 0) {
              plainAboveOne = bit_passes::alterBitValues(plain, table, n);
            } else if (pass.rising) {
              bit_passes::exchangeRising(plain, table, n, pass.slot);
            } else {
              bit_passes::exchangeFalling(plain, table, n, pass.slot);
            }
          });
          const std::string fastFailure = failureOf([&] {
            if (pass.slot == 0) {
              fastAboveOne = fast.alterBitValues();
            } else if (pass.rising) {
              fast.exchangeRising(pass.slot);
            } else {
              fast.exchangeFalling(pass.slot);
            }
          });
          ASSERT_EQ(fastFailure, plainFailure) << pass.name;
          // After a failure the passes that would follow are of no interest.
          if (!plainFailure.empty()) break;
          ASSERT_EQ(fast.text(), plain) << pass.name;
          ASSERT_EQ(fastAboveOne, plainAboveOne) << pass.name;
        }
        if (trial < 6) {
          std::string expected;
          for (int j = 0; j < blockSize; ++j) {
            const auto group = std::string_view(plain).substr(1 + j * width, width);
            expected += static_cast<char>(bit_passes::valueOf(group));
          }
          fast.readValues(values);
          ASSERT_EQ(values.view(), expected);
        }
      }
    }
  }
}

// The passes of either direction composed into one sweep leave the bits, and count the flip
// values above 1, as the three passes do, for tables of every kind of partner and flip value.
TEST(BlockBits, ComposedPassesGiveThePassesResults) {
  std::mt19937 random(11);
  for (const int width : {8, 7}) {
    for (const int blockSize : kEdgeBlockSizes) {
      const int n = width * blockSize;
      for (int trial = 0; trial < 6; ++trial) {
        for (const bool enciphering : {true, false}) {
          SCOPED_TRACE(testing::Message() << width << " bits, block size " << blockSize
                                          << ", trial " << trial << (enciphering ? " en" : " de"));
          const ScrambleTable table = randomTable(random, n, blockSize, trial % 3);
          SecretText values;
          for (int j = 0; j < blockSize; ++j) values += static_cast<char>(random() % 256);
          BlockBits passes(width, blockSize);
          passes.setValues(values);
          passes.noteTable(table);
          int passesAboveOne = 0;
          if (enciphering) {
            passes.exchangeRising(1);
            passesAboveOne = passes.alterBitValues();
            passes.exchangeRising(3);
          } else {
            passes.exchangeFalling(3);
            passesAboveOne = passes.alterBitValues();
            passes.exchangeFalling(1);
          }

          std::vector<std::int16_t> source(static_cast<std::size_t>(n) + 1);
          std::vector<std::uint8_t> alteration(static_cast<std::size_t>(n) + 1);
          DrawnTable drawn{table.slot(1), table.slot(2), table.slot(3)};
          drawn.aboveOne = composePasses(drawn, n, enciphering, source.data(), alteration.data());
          drawn.source = source.data();
          drawn.alteration = alteration.data();
          BlockBits composed(width, blockSize);
          composed.setValues(values);
          composed.useTable(drawn);
          ASSERT_TRUE(composed.composed());
          EXPECT_EQ(composed.applyComposed(), passesAboveOne);
          ASSERT_EQ(composed.text(), passes.text());
          SecretText fromPasses;
          SecretText fromComposed;
          passes.readValues(fromPasses);
          composed.readValues(fromComposed);
          EXPECT_EQ(fromComposed.view(), fromPasses.view());
        }
      }
    }
  }
}

TEST(BlockBits, RefusesATableShorterThanItsBits) {
  BlockBits bits(8, 2);
  ScrambleTable table;
  table.create(15);
  EXPECT_FAILURE(bits.noteTable(table), FailureKind::SubscriptOutOfRange, "Subscript out of range");
}

}  // namespace
}  // namespace morv

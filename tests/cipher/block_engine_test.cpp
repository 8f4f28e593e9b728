#include "cipher/block_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cipher_rig.h"
#include "common/failure.h"
#include "support/bit_passes.h"
#include "support/expect_failure.h"

namespace morv {
namespace {

using test::cipherKeys;
using test::CipherRig;

// Block sizes at the edges: the smallest, some where the bit count is or is not a multiple of the
// engine's groups of four positions, and the largest.
constexpr int kEdgeBlockSizes[] = {1, 2, 16, 17, 63, 64, 65, 100, 1000, 1023};

// A table of n positions with the given partners and flip values (1-based lists).
ScrambleTable handTable(const std::vector<int>& first, const std::vector<int>& flips,
                        const std::vector<int>& second) {
  ScrambleTable table;
  table.create(static_cast<int>(first.size()));
  for (std::size_t i = 0; i < first.size(); ++i) {
    auto& slots = table[static_cast<int>(i) + 1];
    slots[1] = static_cast<std::int16_t>(first[i]);
    slots[2] = static_cast<std::int16_t>(flips[i]);
    slots[3] = static_cast<std::int16_t>(second[i]);
  }
  return table;
}

// The units of one block, through a binary writer without a header: exactly the units.
std::string encipherUnits(BlockEngine& engine, std::string_view block, ChaosGenerator& generator,
                          const KeySet& keys) {
  StringSink sink;
  KeySet binary = keys;
  binary.Printable = "N";
  EncryptedFileWriter writer(sink, binary);
  NullCipherObserver quiet;
  engine.encipher(block, generator, writer, quiet);
  writer.finish(generator);
  return std::string(sink.bytes().substr(0, sink.bytes().size() - 3));
}

TEST(BitPasses, ExchangesWorkOnTheirOwnResultsAndFallingUndoesRising) {
  // Position 1 moves to 2, then on to 3; a partner equal to its position changes nothing.
  const ScrambleTable table = handTable({2, 3, 3}, {0, 0, 0}, {1, 2, 3});
  std::string bits = " 100";
  bit_passes::exchangeRising(bits, table, 3, 1);
  EXPECT_EQ(bits, " 001");
  bit_passes::exchangeFalling(bits, table, 3, 1);
  EXPECT_EQ(bits, " 100");
  bit_passes::exchangeRising(bits, table, 3, 3);
  EXPECT_EQ(bits, " 100");
  bit_passes::exchangeFalling(bits, table, 3, 3);
  EXPECT_EQ(bits, " 100");
}

TEST(BitPasses, FlipValuesAboveOneWriteZero) {
  const ScrambleTable table =
      handTable({1, 1, 1, 1, 1, 1, 1}, {0, 0, 1, 1, 2, 2, 5}, {1, 1, 1, 1, 1, 1, 1});
  std::string bits = " 0101011";
  bit_passes::alterBitValues(bits, table, 7);
  EXPECT_EQ(bits, " 0110000");
}

TEST(BitPasses, APartnerBeyondTheBitTextIsRefused) {
  const struct {
    std::vector<int> first;
    int n;
  } cases[] = {{{1, 3}, 2}, {{0, 1}, 2}, {{1, -5}, 2}, {{1, 1}, 3}};
  for (const auto& c : cases) {
    const ScrambleTable table = handTable(c.first, {0, 0}, c.first);
    std::string bits = " 10";
    try {
      bit_passes::exchangeRising(bits, table, c.n, 1);
      ADD_FAILURE() << "no failure for n " << c.n;
    } catch (const Failure& failure) {
      EXPECT_STREQ(failure.what(), "Subscript out of range");
    }
    EXPECT_THROW(bit_passes::exchangeFalling(bits, table, c.n, 3), Failure);
  }
}

TEST(BlockEngine, RefusesBlockSizesThatAreNotWholeBytesFromOneTo1023) {
  for (const double size : {16.5, 0.0, -3.0, 1024.0, 1e300, 0.25}) {
    CipherRig rig(cipherKeys(16, true, true));
    rig.keys.BlockSize = size;
    const auto problem = cipherBlockSizeProblem(rig.keys);
    ASSERT_TRUE(problem.has_value()) << size;
    EXPECT_THROW(BlockEngine(rig.keys, rig.table), Failure);
  }
  KeySet keys = cipherKeys(16.5, true, true);
  EXPECT_EQ(cipherBlockSizeProblem(keys),
            "Block Size 16.5 is not a whole number of bytes from 1 "
            "to 1023");
  for (const double size : {1.0, 1023.0}) {
    keys.BlockSize = size;
    EXPECT_EQ(cipherBlockSizeProblem(keys), std::nullopt) << size;
  }
}

TEST(BlockEngine, RefusesATableTooSmallForTheBlock) {
  CipherRig rig(cipherKeys(16, true, true));
  rig.table.create(127);
  EXPECT_THROW(BlockEngine(rig.keys, rig.table), Failure);
}

TEST(BlockEngine, SixteenZeroBytesBecomeTheFlipValuesMovedBySecondPartners) {
  CipherRig rig(cipherKeys(16, false, true));
  BlockEngine engine(rig.keys, rig.table);
  const std::string units = encipherUnits(engine, std::string(16, '\0'), rig.generator, rig.keys);
  // The first scramble moves zeros among zeros; the alteration puts a one where the flip value is
  // 1; the second scramble exchanges each position with its second partner, rising.
  std::string bits(129, '0');
  for (int i = 1; i <= 128; ++i) {
    bits[i] = rig.table[i][2] == 1 ? '1' : '0';
    EXPECT_GE(rig.table[i][1], 1);
    EXPECT_LE(rig.table[i][1], 16);
    EXPECT_LE(rig.table[i][3], 16);
  }
  for (int i = 1; i <= 128; ++i) std::swap(bits[i], bits[rig.table[i][3]]);
  std::string expected;
  for (int j = 0; j < 16; ++j) {
    expected += static_cast<char>(std::stoi(bits.substr(1 + 8 * j, 8), nullptr, 2));
  }
  EXPECT_EQ(units, expected);
}

TEST(BlockEngine, EachBlockDrawsItsOwnStepsAfterThoseOfTheBlockBefore) {
  for (const bool eightBits : {true, false}) {
    CipherRig rig(cipherKeys(17, false, eightBits));
    const std::string first(17, 'a');
    const std::string second = "the second block.";
    BlockEngine engine(rig.keys, rig.table);
    encipherUnits(engine, first, rig.generator, rig.keys);
    const std::string inARow = encipherUnits(engine, second, rig.generator, rig.keys);

    warmUp(rig.generator, rig.keys);
    for (int i = 0; i < engine.bitCount(); ++i) rig.generator.step();
    BlockEngine fresh(rig.keys, rig.table);
    EXPECT_EQ(encipherUnits(fresh, second, rig.generator, rig.keys), inARow) << eightBits;
  }
}

TEST(BlockEngine, SevenBitUnitsStayBelow128AndDecipherBack) {
  for (const bool printable : {true, false}) {
    CipherRig rig(cipherKeys(100, printable, false));
    std::string block;
    for (int j = 0; j < 100; ++j) block += static_cast<char>((j * 37 + 11) % 128);
    BlockEngine engine(rig.keys, rig.table);
    const std::string units = encipherUnits(engine, block, rig.generator, rig.keys);
    for (const char unit : units) ASSERT_LT(static_cast<unsigned char>(unit), 128);

    std::string text = units;
    if (printable) {
      text.clear();
      for (const char unit : units) {
        const auto pair = hexPair(static_cast<unsigned char>(unit));
        text.append(pair.data(), 2);
      }
    }
    warmUp(rig.generator, rig.keys);
    StringSink output;
    NullCipherObserver quiet;
    engine.decipher(text, 1, rig.generator, output, quiet);
    EXPECT_EQ(output.bytes(), block);
  }
}

TEST(BlockEngine, ReportsItsPhasesInOrder) {
  CipherRig rig(cipherKeys(16, true, true));
  BlockEngine engine(rig.keys, rig.table);
  StringSink sink;
  EncryptedFileWriter writer(sink, rig.keys);
  engine.encipher(std::string(16, 'x'), rig.generator, writer, rig.observer);
  StringSink output;
  engine.decipher(std::string(32, '0'), 7, rig.generator, output, rig.observer);
  using P = CipherPhase;
  const std::vector<std::pair<CipherPhase, std::int64_t>> expected = {
      {P::ScrambleStarts, 0},       {P::GettingScrambleData, 0}, {P::FirstBlockScramble, 0},
      {P::AlteringBitValues, 0},    {P::SecondBlockScramble, 0}, {P::StoringFile, 0},
      {P::ScrambleDone, 0},         {P::GettingBlockData, 7},    {P::BitTextEmptied, 0},
      {P::FirstInverseScramble, 0}, {P::RestoringBitValues, 0},  {P::SecondInverseScramble, 0},
      {P::StoringBlock, 0},         {P::UnscrambleDone, 0}};
  EXPECT_EQ(rig.observer.seen, expected);
  EXPECT_EQ(output.bytes().size(), 16u);
}

TEST(BlockEngine, APartnerDrawnBeyond16BitsIsAnOverflowBeforeTheScramble) {
  // With M 0.7 the fold of 7 x 10^19 leaves 8192 (the quotient's floor times M falls that far
  // below it), so the first step, with no warm-up steps before it, draws a first partner of
  // 8192 x 16 / 0.7 + 1.
  KeySet keys = cipherKeys(16, false, true);
  keys.M = 0.7;
  keys.D = 0;
  keys.X = keys.Y = keys.Z = 7e19;
  keys.Begin = -31;
  CipherRig rig(keys);
  BlockEngine engine(rig.keys, rig.table);
  StringSink sink;
  EncryptedFileWriter writer(sink, rig.keys);
  EXPECT_FAILURE(engine.encipher(std::string(16, 'x'), rig.generator, writer, rig.observer),
                 "Overflow");
  warmUp(rig.generator, rig.keys);
  EXPECT_FAILURE(engine.decipher(std::string(16, 'x'), 1, rig.generator, sink, rig.observer),
                 "Overflow");
  using P = CipherPhase;
  const std::vector<std::pair<CipherPhase, std::int64_t>> expected = {
      {P::ScrambleStarts, 0}, {P::GettingScrambleData, 0}, {P::GettingBlockData, 1}};
  EXPECT_EQ(rig.observer.seen, expected);
  EXPECT_TRUE(sink.bytes().empty());
}

TEST(BlockEngine, AShortBlockIsRefused) {
  CipherRig rig(cipherKeys(16, true, true));
  BlockEngine engine(rig.keys, rig.table);
  StringSink sink;
  EncryptedFileWriter writer(sink, rig.keys);
  NullCipherObserver quiet;
  EXPECT_THROW(engine.encipher(std::string(15, 'x'), rig.generator, writer, quiet), Failure);
  EXPECT_THROW(engine.decipher(std::string(31, '0'), 1, rig.generator, sink, quiet), Failure);
}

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

TEST(BlockBits, GivesThePlainPassesResultsForAnyTable) {
  std::mt19937 random(7);
  BinaryDigitTable digits;
  digits.build();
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
          plain += digits.digitsOf(width, static_cast<unsigned char>(values.view().back()));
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
            expected += static_cast<char>(digits.valueOf(width, group));
          }
          fast.readValues(values);
          ASSERT_EQ(values, expected);
        }
      }
    }
  }
}

TEST(BlockBits, RefusesATableShorterThanItsBits) {
  BlockBits bits(8, 2);
  ScrambleTable table;
  table.create(15);
  EXPECT_FAILURE(bits.noteTable(table), "Subscript out of range");
}

// The engines over the table their steps drew, in every form, against the plain passes over the
// same table; deciphering gives the block back.
TEST(BlockEngine, EveryFormGivesThePlainPassesResultsOnTheDrawnTable) {
  std::mt19937 random(11);
  for (const bool printable : {true, false}) {
    for (const bool eightBits : {true, false}) {
      for (const int blockSize : kEdgeBlockSizes) {
        SCOPED_TRACE(testing::Message()
                     << (printable ? "printable, " : "binary, ") << (eightBits ? 8 : 7)
                     << " bits, block size " << blockSize);
        CipherRig rig(cipherKeys(blockSize, printable, eightBits));
        const int width = eightBits ? 8 : 7;
        const int n = width * blockSize;
        std::string block;
        for (int j = 0; j < blockSize; ++j) block += static_cast<char>(random() % (1u << width));
        const ChaosGenerator start = rig.generator;
        BlockEngine engine(rig.keys, rig.table);
        const std::string units = encipherUnits(engine, block, rig.generator, rig.keys);

        std::string bits = " ";
        for (const char byte : block) {
          bits += rig.digits.digitsOf(width, static_cast<unsigned char>(byte));
        }
        bit_passes::exchangeRising(bits, rig.table, n, 1);
        bit_passes::alterBitValues(bits, rig.table, n);
        bit_passes::exchangeRising(bits, rig.table, n, 3);
        std::string expected;
        for (int j = 0; j < blockSize; ++j) {
          const auto group = std::string_view(bits).substr(1 + j * width, width);
          expected += static_cast<char>(rig.digits.valueOf(width, group));
        }
        ASSERT_EQ(units, expected);

        std::string text = units;
        if (printable) {
          text.clear();
          for (const char unit : units) {
            text.append(hexPair(static_cast<unsigned char>(unit)).data(), 2);
          }
        }
        rig.generator = start;
        StringSink output;
        NullCipherObserver quiet;
        engine.decipher(text, 1, rig.generator, output, quiet);
        EXPECT_EQ(output.bytes(), block);
      }
    }
  }
}

}  // namespace
}  // namespace morv

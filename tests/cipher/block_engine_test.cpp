#include "cipher/block_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cipher_rig.h"
#include "common/failure.h"

namespace morv {
namespace {

using test::cipherKeys;
using test::CipherRig;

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
  return sink.bytes().substr(0, sink.bytes().size() - 3);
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
    EXPECT_THROW(BlockEngine(rig.keys, rig.table, rig.digits), Failure);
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
  EXPECT_THROW(BlockEngine(rig.keys, rig.table, rig.digits), Failure);
}

TEST(BlockEngine, SixteenZeroBytesBecomeTheFlipValuesMovedBySecondPartners) {
  CipherRig rig(cipherKeys(16, false, true));
  BlockEngine engine(rig.keys, rig.table, rig.digits);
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
    BlockEngine engine(rig.keys, rig.table, rig.digits);
    encipherUnits(engine, first, rig.generator, rig.keys);
    const std::string inARow = encipherUnits(engine, second, rig.generator, rig.keys);

    warmUp(rig.generator, rig.keys);
    for (int i = 0; i < engine.bitCount(); ++i) rig.generator.step();
    BlockEngine fresh(rig.keys, rig.table, rig.digits);
    EXPECT_EQ(encipherUnits(fresh, second, rig.generator, rig.keys), inARow) << eightBits;
  }
}

TEST(BlockEngine, SevenBitUnitsStayBelow128AndDecipherBack) {
  for (const bool printable : {true, false}) {
    CipherRig rig(cipherKeys(100, printable, false));
    std::string block;
    for (int j = 0; j < 100; ++j) block += static_cast<char>((j * 37 + 11) % 128);
    BlockEngine engine(rig.keys, rig.table, rig.digits);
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
  BlockEngine engine(rig.keys, rig.table, rig.digits);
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

TEST(BlockEngine, AShortBlockIsRefused) {
  CipherRig rig(cipherKeys(16, true, true));
  BlockEngine engine(rig.keys, rig.table, rig.digits);
  StringSink sink;
  EncryptedFileWriter writer(sink, rig.keys);
  NullCipherObserver quiet;
  EXPECT_THROW(engine.encipher(std::string(15, 'x'), rig.generator, writer, quiet), Failure);
  EXPECT_THROW(engine.decipher(std::string(31, '0'), 1, rig.generator, sink, quiet), Failure);
}

}  // namespace
}  // namespace morv

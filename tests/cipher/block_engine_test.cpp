/*
 * Checks the block engine on single blocks: the sizes and tables it takes, the bytes it gives, the
 * phases it reports and the point at which it fails. A CipherRig supplies the keys, the scramble
 * table, a warmed-up generator and an observer; the engine takes one generator step for each bit
 * position, fills the rig's table from those steps and runs its passes over it. Tests that compare
 * against the table therefore read it after enciphering. Deciphering draws the table anew, so the
 * generator must first be put back to where it stood before the block was enciphered.
 */
#include "cipher/block_engine.h"

#include <gtest/gtest.h>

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
using test::kEdgeBlockSizes;

// The units of one block, through a binary writer without a header: exactly the units.
std::string encipherUnits(BlockEngine& engine, std::string_view block, ChaosGenerator& generator,
                          const KeySet& keys) {
  StringSink sink;
  KeySet binary = keys;
  // Only the writer sees this copy. An engine built with printable keys still hands over raw units
  // here, and its callers spell them as digits themselves when they need to.
  binary.Printable = "N";
  EncryptedFileWriter writer(sink, binary);
  NullCipherObserver quiet;
  engine.encipher(block, generator, writer, quiet);
  writer.finish(generator);
  // Finishing puts three bytes after the units, which are cut off: a block of 16 gives 19 bytes in
  // the sink, of which 16 are returned.
  return std::string(sink.bytes().substr(0, sink.bytes().size() - 3));
}

TEST(BlockEngine, RefusesBlockSizesThatAreNotWholeBytesFromOneTo1023) {
  // 16.5 and 0.25 are not whole, 0 and -3 lie below the range and 1024 is one above it. 1e300 does
  // not fit an int, so the range has to be tested on the double, before any conversion.
  for (const double size : {16.5, 0.0, -3.0, 1024.0, 1e300, 0.25}) {
    CipherRig rig(cipherKeys(16, true, true));
    rig.keys.BlockSize = size;
    const auto problem = cipherBlockSizeProblem(rig.keys);
    ASSERT_TRUE(problem.has_value()) << size;
    // The constructor must refuse with the same text that the separate check returns, so the two
    // cannot drift apart.
    EXPECT_FAILURE(BlockEngine(rig.keys, rig.table), FailureKind::BadBlockSize, problem->what());
  }
  KeySet keys = cipherKeys(16.5, true, true);
  EXPECT_PROBLEM(cipherBlockSizeProblem(keys), FailureKind::BadBlockSize,
                 "Block Size 16.5 is not a whole number of bytes from 1 to 1023");
  for (const double size : {1.0, 1023.0}) {
    keys.BlockSize = size;
    EXPECT_EQ(cipherBlockSizeProblem(keys), std::nullopt) << size;
  }
}

TEST(BlockEngine, RefusesATableTooSmallForTheBlock) {
  CipherRig rig(cipherKeys(16, true, true));
  // 16 bytes of 8 bits need 128 positions; this table is one short.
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
    // A flip value of 2 leaves the bit at 0, so the comparison is with 1 and not with "other than
    // 0".
    bits[i] = rig.table[i][2] == 1 ? '1' : '0';
    EXPECT_GE(rig.table[i][1], 1);
    EXPECT_LE(rig.table[i][1], 16);
    EXPECT_LE(rig.table[i][3], 16);
  }
  // The order matters because partners repeat. If positions 1 and 2 both have partner 3, the bit
  // from 1 goes to 3 and then on to 2; in falling order it would stay at 3.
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
    // Skips exactly the steps the first block used: 17 x 8 = 136 with eight bits, 17 x 7 = 119
    // with seven. A fresh engine then agrees with the used one only if nothing but the generator's
    // position carries over between blocks.
    for (int i = 0; i < engine.bitCount(); ++i) rig.generator.step();
    BlockEngine fresh(rig.keys, rig.table);
    EXPECT_EQ(encipherUnits(fresh, second, rig.generator, rig.keys), inARow) << eightBits;
  }
}

TEST(BlockEngine, SevenBitUnitsStayBelow128AndDecipherBack) {
  for (const bool printable : {true, false}) {
    CipherRig rig(cipherKeys(100, printable, false));
    std::string block;
    // The values stay below 128 because a seven-bit block drops the top bit, and such a byte could
    // not come back.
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
    // Enciphering left the generator 700 steps further on; without this, deciphering would draw
    // another table.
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
  // 32 digits make the 16 units of a printable block. The generator is not warmed up again, so
  // only the length of the output is checked, not its contents. The 7 is the block's number,
  // reported with GettingBlockData alone.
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
  // The rig accepts the keys and warms up the generator as it is built, so the keys must be
  // complete by now. The partner comes to about 187246, far above the 32767 that 16 bits hold.
  CipherRig rig(keys);
  BlockEngine engine(rig.keys, rig.table);
  StringSink sink;
  EncryptedFileWriter writer(sink, rig.keys);
  EXPECT_FAILURE(engine.encipher(std::string(16, 'x'), rig.generator, writer, rig.observer),
                 FailureKind::Overflow, "Overflow");
  // Puts the generator back so that deciphering meets the same first step.
  warmUp(rig.generator, rig.keys);
  EXPECT_FAILURE(engine.decipher(std::string(16, 'x'), 1, rig.generator, sink, rig.observer),
                 FailureKind::Overflow, "Overflow");
  using P = CipherPhase;
  const std::vector<std::pair<CipherPhase, std::int64_t>> expected = {
      {P::ScrambleStarts, 0}, {P::GettingScrambleData, 0}, {P::GettingBlockData, 1}};
  // The observer gathered both calls in one list. Neither got as far as its first scramble phase.
  EXPECT_EQ(rig.observer.seen, expected);
  // The writer and the deciphering share this sink, so its being empty shows that neither
  // direction put out anything before failing.
  EXPECT_TRUE(sink.bytes().empty());
}

TEST(BlockEngine, AShortBlockIsRefused) {
  CipherRig rig(cipherKeys(16, true, true));
  BlockEngine engine(rig.keys, rig.table);
  StringSink sink;
  EncryptedFileWriter writer(sink, rig.keys);
  NullCipherObserver quiet;
  EXPECT_THROW(engine.encipher(std::string(15, 'x'), rig.generator, writer, quiet), Failure);
  // 31 digits are one short of the 32 that 16 printable units take.
  EXPECT_THROW(engine.decipher(std::string(31, '0'), 1, rig.generator, sink, quiet), Failure);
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
        // A copy taken before the block's steps are drawn; restoring it later stands in for a
        // second warm-up.
        const ChaosGenerator start = rig.generator;
        BlockEngine engine(rig.keys, rig.table);
        const std::string units = encipherUnits(engine, block, rig.generator, rig.keys);

        // The leading space fills index 0, so that bit positions count from 1 as in the table.
        std::string bits = " ";
        for (const char byte : block) {
          bits += bit_passes::digitsOf(width, static_cast<unsigned char>(byte));
        }
        // The table now holds what enciphering drew, so the plain passes work from the same
        // partners and flip values as the engine.
        bit_passes::exchangeRising(bits, rig.table, n, 1);
        bit_passes::alterBitValues(bits, rig.table, n);
        bit_passes::exchangeRising(bits, rig.table, n, 3);
        std::string expected;
        for (int j = 0; j < blockSize; ++j) {
          // With seven bits, the second byte (j = 1) is read from positions 8 to 14.
          const auto group = std::string_view(bits).substr(1 + j * width, width);
          expected += static_cast<char>(bit_passes::valueOf(group));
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

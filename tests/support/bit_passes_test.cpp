/*
 * Holds the plain bit passes to results worked out by hand on tables of a few positions. Partners
 * go into slots 1 and 3 and flip values into slot 2, and each bit text starts with a space to fill
 * the unused position 0.
 */
#include "support/bit_passes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cipher/scramble_table.h"
#include "common/failure.h"

namespace morv {
namespace {

// A table of n positions with the given partners and flip values (1-based lists).
ScrambleTable handTable(const std::vector<int>& first, const std::vector<int>& flips,
                        const std::vector<int>& second) {
  ScrambleTable table;
  // The first list sets the table's size; the other two must be as long, as they are indexed
  // without a check.
  table.create(static_cast<int>(first.size()));
  for (std::size_t i = 0; i < first.size(); ++i) {
    const auto slots = table[static_cast<int>(i) + 1];
    slots[1] = static_cast<std::int16_t>(first[i]);
    slots[2] = static_cast<std::int16_t>(flips[i]);
    slots[3] = static_cast<std::int16_t>(second[i]);
  }
  return table;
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

// Position 6 decides: its bit is 1 and its flip value 2 has a low bit of 0, so a plain
// exclusive-or would leave the 1 standing.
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
    // Made anew for each case, since a pass may swap some bits before it reaches the bad partner.
    std::string bits = " 10";
    try {
      bit_passes::exchangeRising(bits, table, c.n, 1);
      ADD_FAILURE() << "no failure for n " << c.n;
    } catch (const Failure& failure) {
      EXPECT_STREQ(failure.what(), "Subscript out of range");
    }
    // Slot 3 holds the same partners as slot 1, so the falling pass meets the same fault.
    EXPECT_THROW(bit_passes::exchangeFalling(bits, table, c.n, 3), Failure);
  }
}

}  // namespace
}  // namespace morv

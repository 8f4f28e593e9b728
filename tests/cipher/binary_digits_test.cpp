/*
 * Checks the table of 8-bit and 7-bit digit texts in both directions: a number turned into its
 * digits, and digits turned back into the number they stand for.
 */
#include "cipher/binary_digits.h"

#include <gtest/gtest.h>

namespace morv {
namespace {

class BinaryDigitTableTest : public ::testing::Test {
 protected:
  void SetUp() override { table.build(); }
  BinaryDigitTable table;
};

TEST_F(BinaryDigitTableTest, DigitsOfSpellTheValueMostSignificantFirst) {
  // With 7 bits, 200 loses its 128 and leaves 72, which is 1001000.
  const struct {
    int width, value;
    const char* digits;
  } cases[] = {{8, 0, "00000000"},  {8, 5, "00000101"}, {8, 128, "10000000"}, {8, 255, "11111111"},
               {7, 0, "0000000"},   {7, 1, "0000001"},  {7, 127, "1111111"},  {7, 200, "1001000"},
               {8, 257, "00000001"}};  // out of range: the low bits
  for (const auto& c : cases) EXPECT_EQ(table.digitsOf(c.width, c.value), c.digits);
}

TEST_F(BinaryDigitTableTest, JoinedTextsHaveEachEntryAfterABlank) {
  // 256 entries of a blank and 8 digits make 256 x 9 = 2304 characters; with 7 digits it is 128 x
  // 8 = 1024.
  ASSERT_EQ(table.joined8().size(), 2304u);
  ASSERT_EQ(table.joined7().size(), 1024u);
  EXPECT_EQ(table.joined8().front(), ' ');
  EXPECT_EQ(table.joined8().back(), '1');
  EXPECT_EQ(table.joined7().back(), '1');
  // Positions count from 1. Entry v starts at 9v + 2, so 5 is at 47 and 255 at 2297; with 7 digits
  // it starts at 8v + 2, so 5 is at 42.
  EXPECT_EQ(table.joined8().find("00000101") + 1, 47u);
  EXPECT_EQ(table.joined7().find("0000101") + 1, 42u);
  EXPECT_EQ(table.joined8().find("11111111") + 1, 2297u);
}

TEST_F(BinaryDigitTableTest, ValueOfAgreesWithTheSearchOfTheJoinedText) {
  // The search is the definition; valueOf must give its answer for every full-width text.
  for (int width : {8, 7}) {
    const std::string& joined = width == 8 ? table.joined8() : table.joined7();
    for (int v = 0; v < (1 << width); ++v) {
      const std::string_view digits = table.digitsOf(width, v);
      // The blanks keep a full-width text from matching across two entries, so the first hit is
      // the entry itself: 5 at 47 gives 46 / 9 = 5 in whole numbers.
      const auto position = static_cast<int>(joined.find(digits)) + 1;
      ASSERT_EQ(table.valueOf(width, digits), (position - 1) / (width + 1)) << width << " " << v;
      ASSERT_EQ(table.valueOf(width, digits), v);
    }
  }
}

}  // namespace
}  // namespace morv

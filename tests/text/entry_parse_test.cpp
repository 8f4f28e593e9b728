/*
 * Checks three ways of reading typed text. ParseNumberEntry and ParseTextEntry judge a whole line
 * and return an outcome beside the value, asking for the entry again when something does not
 * belong. parseLeadingNumber instead takes as much of an item as reads as a number, ignores the
 * rest and raises a failure on overflow. The tables pin where these differ: "12abc" is refused as
 * an entry but gives 12 as a leading number.
 */
#include "text/entry_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/expect_failure.h"

namespace morv {
namespace {

constexpr EntryOutcome kValue = EntryOutcome::Value;
constexpr EntryOutcome kRedo = EntryOutcome::EntryRedo;
constexpr EntryOutcome kOverflow = EntryOutcome::EntryOverflow;

// Blanks are skipped even between digits, so "1 2" is 12, and D serves as an exponent letter like
// E. Refused and overflowing lines leave the value at 0. Too small a number becomes 0 quietly,
// while one too large is an overflow: 300 hexadecimal F digits make 1200 bits, and a double ends
// below 2 to the power 1024. The row with a zero byte passes its length, as the text would
// otherwise stop before that byte.
TEST(ParseNumberEntry, ReadsNumbersAndRefusesTheRest) {
  const struct {
    std::string line;
    EntryOutcome outcome;
    double value;
  } cases[] = {
      {"", kValue, 0},
      {"   \t ", kValue, 0},
      {"  12  ", kValue, 12},
      {"1e3", kValue, 1000},
      {"1D3", kValue, 1000},
      {"1d+3", kValue, 1000},
      {"1.5E-3", kValue, 0.0015},
      {"-.5", kValue, -0.5},
      {"+5", kValue, 5},
      {"1 000", kValue, 1000},
      {"1 2", kValue, 12},
      {"- 1 . 5 e 2", kValue, -150},
      {"0.1", kValue, 0.1},
      {"2.718281828459045", kValue, 2.718281828459045},
      {"&H10", kValue, 16},
      {"&hff", kValue, 255},
      {"-&H10", kValue, -16},
      {"&O17", kValue, 15},
      {"&o777", kValue, 511},
      {"&HFFFFFFFFFFFFFFFF", kValue, 18446744073709551615.0},
      {"&O1777777777777777777777", kValue, 18446744073709551615.0},
      // A sign or a point alone is a number without digits; an exponent without digits is none.
      {".", kValue, 0},
      {"-", kValue, 0},
      {"+", kValue, 0},
      {"-.", kValue, 0},
      {"1e", kValue, 1},
      {"1e+", kValue, 1},
      {".5d", kValue, 0.5},
      {"0e999999999", kValue, 0},
      {"1e-999999", kValue, 0},
      {"-1e-999999", kValue, 0},
      {"4.9e-324", kValue, std::numeric_limits<double>::denorm_min()},
      {"1.7976931348623158e308", kValue, std::numeric_limits<double>::max()},
      {"12abc", kRedo, 0},
      {"abc", kRedo, 0},
      {"1,2", kRedo, 0},
      {"e5", kRedo, 0},
      {"-e5", kRedo, 0},
      {"1..2", kRedo, 0},
      {"1e5e5", kRedo, 0},
      {"--1", kRedo, 0},
      {"1-", kRedo, 0},
      {"&H", kRedo, 0},
      {"&O8", kRedo, 0},
      {"&X1", kRedo, 0},
      {"&", kRedo, 0},
      {"1\x01", kRedo, 0},
      {"\a", kRedo, 0},
      {std::string("1\0", 2), kRedo, 0},
      {"1e999999999", kOverflow, 0},
      {"-1e999999999", kOverflow, 0},
      {"1e99999999999999999999999", kOverflow, 0},
      {"1.7976931348623159e308", kOverflow, 0},
      {"&H" + std::string(300, 'F'), kOverflow, 0},
      {std::string(400, '9'), kOverflow, 0},
  };
  for (const auto& c : cases) {
    const NumberEntry entry = ParseNumberEntry(c.line);
    EXPECT_EQ(entry.outcome, c.outcome) << '"' << c.line << '"';
    EXPECT_EQ(entry.value, c.value) << '"' << c.line << '"';
    // A zero is never a negative zero, whatever sign was typed.
    EXPECT_FALSE(entry.value == 0 && std::signbit(entry.value)) << '"' << c.line << '"';
  }
}

TEST(ParseNumberEntry, LongLinesOfDigitsAreReadToTheNearestDouble) {
  // 255 digits: far beyond the digits a double holds, read with the last one still deciding.
  const std::string ones(255, '1');
  EXPECT_EQ(ParseNumberEntry(ones).value, 1.1111111111111111e254);
  const std::string tiny = "." + std::string(253, '0') + "1";
  EXPECT_EQ(ParseNumberEntry(tiny).value, 1e-254);
  // Just above the half-way point between two doubles: only the 255th digit tips it.
  const std::string above = "9007199254740993" + std::string(238, '0') + "1e-239";
  EXPECT_EQ(ParseNumberEntry(above).value, 9007199254740994.0);
  // Without the final 1 this is an exact tie, which goes to the even neighbour, 9007199254740992.
  const std::string exact = "9007199254740993" + std::string(239, '0') + "e-239";
  EXPECT_EQ(ParseNumberEntry(exact).value, 9007199254740992.0);
}

// Blanks around a text are dropped, those inside quotes kept. A comma is allowed only within
// quotes, and after a closing quote only blanks may follow. A quote that does not come first is an
// ordinary character, and an unclosed one takes the rest of the line, its last blank included.
TEST(ParseTextEntry, PlainAndQuotedTexts) {
  const struct {
    std::string line;
    EntryOutcome outcome;
    const char* text;
  } cases[] = {
      {"", kValue, ""},
      {"   ", kValue, ""},
      {"  hello world  ", kValue, "hello world"},
      {"\t A:NAME.TXT", kValue, "A:NAME.TXT"},
      {"a\"b", kValue, "a\"b"},
      {"a,b", kRedo, ""},
      {"  \"  a, b  \"  ", kValue, "  a, b  "},
      {"\"\"", kValue, ""},
      {"\"abc\"x", kRedo, ""},
      {"\"abc\" ,", kRedo, ""},
      {"\"unclosed, text ", kValue, "unclosed, text "},
  };
  for (const auto& c : cases) {
    const TextEntry entry = ParseTextEntry(c.line);
    EXPECT_EQ(entry.outcome, c.outcome) << '"' << c.line << '"';
    EXPECT_EQ(entry.text, c.text) << '"' << c.line << '"';
  }
}

// Reading stops at the first character that does not fit, and an exponent without digits is left
// out: "1e+x" gives 1. An item with no number at its start gives 0, so a caller cannot tell it
// from a typed zero.
TEST(ParseLeadingNumber, ReadsTheLeadingPartOnly) {
  const struct {
    std::string item;
    double value;
  } cases[] = {
      {"999999999999999", 999999999999999.0},
      {".01", 0.01},
      {"-2.6667", -2.6667},
      {"1D+15", 1e15},
      {"12abc", 12},
      {"1e3x", 1000},
      {"1e+x", 1},
      {"&H1G", 1},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"&Hz", 0},
      {"\"5\"", 0},
      {"1d-400", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(parseLeadingNumber(c.item), c.value) << c.item;
}

TEST(ParseLeadingNumber, BeyondADoubleIsAnOverflowFailure) {
  // The x after "-1D400" does not prevent the overflow, and 257 F digits make 1028 bits, beyond a
  // double's range.
  for (const std::string& item :
       {std::string("1e999"), std::string("-1D400x"), "&H" + std::string(257, 'F')}) {
    EXPECT_FAILURE(parseLeadingNumber(item), FailureKind::Overflow, "Overflow") << item;
  }
}

}  // namespace
}  // namespace morv

#include "text/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "text/entry_parse.h"

namespace morv {
namespace {

double FromText(const char* text) {
  double value = 0;
  // from_chars leaves value alone when the number is out of range, so such a text comes back as
  // the initial 0.
  std::from_chars(text, text + std::strlen(text), value);
  return value;
}

// A value stays plain while its rounded digits need at most 15 places on either side of the point:
// 1e-15 just fits, but 1.5e-15 would need 16 decimals and becomes 1.5D-15.
TEST(NumberText, PlainAndScientificForms) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, " 0"},
      {-0.0, " 0"},
      {0.5, " .5"},
      {-0.25, "-.25"},
      {0.005, " .005"},
      {1000, " 1000"},
      {-1000, "-1000"},
      {1.0 / 3, " .333333333333333"},
      {2.0 / 3, " .666666666666667"},
      {1e15, " 1D+15"},
      {1.5e15, " 1.5D+15"},
      {1e300, " 1D+300"},
      {1e-15, " .000000000000001"},
      {1.5e-15, " 1.5D-15"},
      {-1.5e-100, "-1.5D-100"},
      {1e-16, " 1D-16"},
      {999999999999999.0, " 999999999999999"},
      {-999999999999999.0, "-999999999999999"},
      // The 16th digit rounds up into a 16th integer digit, which calls for the D form.
      {999999999999999.5, " 1D+15"},
      {123456789012345.6, " 123456789012346"},
      {123456789012345678.0, " 1.23456789012346D+17"},
      {12345.678, " 12345.678"},
      {0.1 + 0.2, " .3"},
      // 15 significant digits but the last one below the power -15.
      {0.0123456789012345, " 1.23456789012345D-02"},
      {0.123456789012345, " .123456789012345"},
      {2.5e-5, " .000025"},
      {std::numeric_limits<double>::max(), " 1.79769313486232D+308"},
      {std::numeric_limits<double>::denorm_min(), " 4.94065645841247D-324"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.text;
}

TEST(NumberText, ReadingBackRestoresValuesOfAtMostFifteenDigits) {
  // Values themselves read from decimal texts of up to 15 significant digits, across the whole
  // range of exponents, subnormal values included.
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<int> digitCount(1, 15);
  std::uniform_int_distribution<int> digit(0, 9);
  // Both ends reach past the doubles on purpose: 1e-330 is below the smallest subnormal, and 9e308
  // is above the largest value. The loop skips those draws.
  std::uniform_int_distribution<int> exponent(-330, 308);
  for (int i = 0; i < 100000; ++i) {
    std::string text = random() % 2 ? "-" : "";
    // The remainder is 0 to 8, so the first digit is 1 to 9 and never a leading zero.
    text.push_back(static_cast<char>('1' + digit(random) % 9));
    text.push_back('.');
    // Stops at 1 because the first digit is already written; a count of 1 gives a text such as
    // "7.e5".
    for (int k = digitCount(random); k > 1; --k)
      text.push_back(static_cast<char>('0' + digit(random)));
    text += "e" + std::to_string(exponent(random));
    const double value = FromText(text.c_str());
    if (value == 0 || std::isinf(value)) continue;  // out of range
    const NumberEntry back = ParseNumberEntry(NumberText(value));
    ASSERT_EQ(back.outcome, EntryOutcome::Value) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back.value), std::bit_cast<std::uint64_t>(value))
        << text << " shown as " << NumberText(value);
  }
}

TEST(NumberText, MoreThanFifteenDigitsComeBackAsTheirRounding) {
  const double e = 2.718281828459045;
  EXPECT_EQ(NumberText(e), " 2.71828182845905");
  const NumberEntry back = ParseNumberEntry(NumberText(e));
  // The value has 16 digits, and the last one, a 5, rounds the text up from ...9045 to ...905,
  // which is another double.
  EXPECT_NE(back.value, e);
  EXPECT_EQ(back.value, 2.71828182845905);

  // For any double the text is already a 15-digit rounding, so a second pass keeps it.
  std::mt19937_64 random(7);
  for (int i = 0; i < 100000; ++i) {
    // Random bits spread over all exponents and both signs, but they also form infinities and
    // NaNs, which the next line drops.
    const double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    const std::string text = NumberText(value);
    const NumberEntry again = ParseNumberEntry(text);
    // The largest double is shown as 1.79769313486232D+308, which is more than itself and cannot
    // be read back.
    if (again.outcome == EntryOutcome::EntryOverflow) continue;  // rounded up past the largest
    ASSERT_EQ(NumberText(again.value), text) << value;
  }
}

TEST(NumberText, SinglePrecisionUsesSevenDigitsAndE) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.0f, " 0"},
      {1.0f / 3, " .3333333"},
      {-2.5f, "-2.5"},
      {0.1f, " .1"},
      {1234567.0f, " 1234567"},
      {1e7f, " 1E+07"},
      {16777216.0f, " 1.677722E+07"},
      {9999999.5f, " 1E+07"},
      {1e-7f, " .0000001"},
      {1.5e-7f, " 1.5E-07"},
      // 3.40282347E+38 is 3.4028235 to eight digits, whose 5 then rounds up.
      {std::numeric_limits<float>::max(), " 3.402824E+38"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberTextSingle(c.value), c.text) << c.text;
}

TEST(FormatField, PercentageField) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0749, " 0.0749"},
      {0.00005, " 0.0001"},
      {0.00004999, " 0.0000"},
      // 12.34565 is stored just below the half; its 16 digits end in the 5.
      {12.34565, "12.3457"},
      {0.05, " 0.0500"},
      {0, " 0.0000"},
      {99.99994, "99.9999"},
      {99.99995, "%100.0000"},
      {100, "%100.0000"},
      {-5, "-5.0000"},
      {-0.5, "-0.5000"},
      {-12.5, "%-12.5000"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatField(c.value, 2, 4), c.text) << c.value;
}

TEST(FormatField, RawValueField) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.5, "0.5000000000"},          {5e-11, "0.0000000001"},
      {4.9e-11, "0.0000000000"},      {0, "0.0000000000"},
      {-0.000001, "-.0000010000"},    {0.99999999996, "1.0000000000"},
      {0.5100974697, "0.5100974697"}, {9.99999999995, "%10.0000000000"},
      {10, "%10.0000000000"},         {1e20, "%100000000000000000000.0000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatField(c.value, 1, 10), c.text) << c.value;
}

TEST(FormatField, WholeNumberFields) {
  const struct {
    double value;
    int digits;
    const char* text;
  } cases[] = {
      {1, 10, "         1"},      {0, 10, "         0"},
      {510, 7, "    510"},        {-42, 7, "    -42"},
      {2.5, 7, "      3"},        {2.4999, 7, "      2"},
      {9999999, 7, "9999999"},    {9999999.5, 7, "%10000000"},
      {-1234567, 7, "%-1234567"}, {1234567890, 10, "1234567890"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatField(c.value, c.digits, 0), c.text) << c.value;
}

}  // namespace
}  // namespace morv

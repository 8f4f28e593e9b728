#include "text/report_numbers.h"

#include <gtest/gtest.h>

#include <string>

namespace morv {
namespace {

TEST(ReportNumbers, CountsAreGroupedByThrees) {
  const struct {
    std::uint64_t count;
    const char* text;
  } cases[] = {{0, "0"},
               {999, "999"},
               {1000, "1,000"},
               {32767, "32,767"},
               {1000000, "1,000,000"},
               {18446744073709551615u, "18,446,744,073,709,551,615"}};
  for (const auto& c : cases) EXPECT_EQ(groupedDigits(c.count), c.text) << c.count;
}

// Rounded to the nearest at the last place, and whole however large the value (a chi-square
// statistic can be near the largest double).
TEST(ReportNumbers, DecimalsAreFixedAndLargeValuesWhole) {
  EXPECT_EQ(fixedDecimals(94.06, 1), "94.1");
  EXPECT_EQ(fixedDecimals(0.25, 4), "0.2500");
  EXPECT_EQ(fixedDecimals(2.75, 0), "3");
  const std::string huge = fixedDecimals(1e300, 1);
  EXPECT_EQ(huge.size(), 303u);
  EXPECT_EQ(huge.substr(0, 2), "10");
  EXPECT_EQ(huge.substr(huge.size() - 2), ".0");
}

}  // namespace
}  // namespace morv

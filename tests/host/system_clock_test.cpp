#include "host/system_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace morv {
namespace {

// True when `text` has the shape of `pattern`, where '9' stands for any digit.
bool hasShape(const std::string& text, const std::string& pattern) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) return false;
  }
  return true;
}

int field(const std::string& text, std::size_t at) { return std::stoi(text.substr(at, 2)); }

// The shapes the encrypt and stream commands print and write; a month counted from 0 or a year
// counted from 1900 would break them.
TEST(SystemClock, TextsHaveTheirFixedShape) {
  SystemClock clock;
  const std::string time = clock.timeOfDay();
  ASSERT_TRUE(hasShape(time, "99:99:99")) << time;
  EXPECT_LT(field(time, 0), 24) << time;

  const std::string date = clock.date();
  ASSERT_TRUE(hasShape(date, "99-99-2999")) << date;
  EXPECT_GE(field(date, 0), 1) << date;
  EXPECT_LE(field(date, 0), 12) << date;
  EXPECT_GE(field(date, 3), 1) << date;

  const double seconds = clock.secondsSinceMidnight();
  EXPECT_GE(seconds, 0.0);
  EXPECT_LT(seconds, 86400.0);
  EXPECT_EQ(seconds, std::round(seconds * 100) / 100) << seconds;
}

}  // namespace
}  // namespace morv

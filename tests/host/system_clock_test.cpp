/*
 * Checks the clock reading, whose time text, date text and seconds since midnight must tell the
 * same instant. The system clock cannot be predicted, so its reading is tested by shape, range and
 * agreement between the fields; the conversion from given date and time parts is tested with exact
 * values. A stepping clock with a chosen start and step then shows how readings cross midnight and
 * the end of a month.
 */
#include "host/system_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "support/fixed_host.h"

namespace morv {
namespace {

using namespace std::chrono;

// True when `text` has the shape of `pattern`, where '9' stands for any digit.
bool hasShape(const std::string& text, const std::string& pattern) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // A 9 in the pattern asks for a digit and another character must match exactly, so the 2 in
    // "99-99-2999" demands a year from 2000 to 2999.
    if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) return false;
  }
  return true;
}

int field(const std::string& text, std::size_t at) { return std::stoi(text.substr(at, 2)); }

// The shapes the encrypt and stream commands print and write; a month counted from 0 or a year
// counted from 1900 would break them. The three fields tell one instant.
TEST(SystemClock, ReadingHasTheFixedShapesOfOneInstant) {
  SystemClock clock;
  const ClockReading reading = clock.now();
  const std::string& time = reading.timeOfDay;
  ASSERT_TRUE(hasShape(time, "99:99:99")) << time;
  EXPECT_LT(field(time, 0), 24) << time;

  const std::string& date = reading.date;
  ASSERT_TRUE(hasShape(date, "99-99-2999")) << date;
  EXPECT_GE(field(date, 0), 1) << date;
  EXPECT_LE(field(date, 0), 12) << date;
  EXPECT_GE(field(date, 3), 1) << date;

  const double seconds = reading.secondsSinceMidnight;
  // The whole seconds must equal the time text: 12:34:56 gives (12 * 60 + 34) * 60 + 56 = 45296.
  EXPECT_EQ(std::floor(seconds), (field(time, 0) * 60 + field(time, 3)) * 60 + field(time, 6))
      << seconds << " " << time;
  // Rounding to hundredths must change nothing, so the reading carries no finer fraction.
  EXPECT_EQ(seconds, std::round(seconds * 100) / 100) << seconds;
  EXPECT_GE(clock.secondsSinceMidnight(), 0.0);
  EXPECT_LT(clock.secondsSinceMidnight(), 86400.0);
}

TEST(ClockReading, TextsHaveLeadingZerosAndSecondsTheHundredths) {
  const struct {
    year_month_day date;
    int hour, minute, second, hundredths;
    double seconds;
    const char* time;
    const char* day;
  } cases[] = {
      {year{2003} / January / 2, 12, 34, 56, 0, 45296.0, "12:34:56", "01-02-2003"},
      {year{1999} / December / 31, 23, 59, 59, 99, 86399.99, "23:59:59", "12-31-1999"},
      {year{2024} / February / 29, 0, 0, 0, 1, 0.01, "00:00:00", "02-29-2024"},
      {year{987} / October / 9, 9, 8, 7, 30, 32887.3, "09:08:07", "10-09-0987"},
  };
  for (const auto& c : cases) {
    const ClockReading reading = clockReadingOf(c.date, c.hour, c.minute, c.second, c.hundredths);
    EXPECT_EQ(reading.secondsSinceMidnight, c.seconds) << c.time;
    EXPECT_EQ(reading.timeOfDay, c.time);
    EXPECT_EQ(reading.date, c.day) << c.time;
  }
}

TEST(SteppingClock, MovesOnIntoTheNextDayAtMidnight) {
  // now() gives the present instant and then steps, so the first reading is the start itself, and
  // the third, 86399.5 + 2 * 0.25 = 86400, wraps to 0 on the next day.
  test::SteppingClock clock(year{1999} / December / 31, 86399.5, 0.25);
  const struct {
    double seconds;
    const char* time;
    const char* date;
  } expected[] = {{86399.5, "23:59:59", "12-31-1999"},
                  {86399.75, "23:59:59", "12-31-1999"},
                  {0.0, "00:00:00", "01-01-2000"},
                  {0.25, "00:00:00", "01-01-2000"}};
  for (const auto& e : expected) {
    const ClockReading reading = clock.now();
    EXPECT_EQ(reading.secondsSinceMidnight, e.seconds);
    EXPECT_EQ(reading.timeOfDay, e.time) << e.seconds;
    EXPECT_EQ(reading.date, e.date) << e.seconds;
  }
  // Two days past 28 February 2023 is 2 March, as that year has no 29 February.
  test::SteppingClock days(year{2023} / February / 28, 43200, 86400 * 2);
  EXPECT_EQ(days.now().date, "02-28-2023");
  EXPECT_EQ(days.now().date, "03-02-2023");
}

}  // namespace
}  // namespace morv

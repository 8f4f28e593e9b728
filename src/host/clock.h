#pragma once
// The time of day and the date, for the files and screens that carry them.

#include <chrono>
#include <string>

namespace morv {

// One reading of the local time: all three fields tell the same instant, so a reading taken at
// midnight cannot pair 00:00:00 with the day before.
struct ClockReading {
  double secondsSinceMidnight = 0;  // to the hundredth
  std::string timeOfDay;            // "hh:mm:ss", 24-hour
  std::string date;                 // "mm-dd-yyyy"
};

// The reading of a local date and time: hour 0-23, minute 0-59, second 0-60 (60 for a leap
// second), hundredths 0-99 of the second.
inline ClockReading clockReadingOf(std::chrono::year_month_day date, int hour, int minute,
                                   int second, int hundredths) {
  const auto twoDigits = [](long value) {
    return std::string{static_cast<char>('0' + value / 10 % 10),
                       static_cast<char>('0' + value % 10)};
  };
  ClockReading reading;
  const long seconds = (hour * 60L + minute) * 60L + second;
  // Counting in hundredths keeps the value the nearest double to a whole number of hundredths, as
  // adding 0.01 steps would not.
  reading.secondsSinceMidnight = static_cast<double>(seconds * 100 + hundredths) / 100.0;
  reading.timeOfDay = twoDigits(hour) + ":" + twoDigits(minute) + ":" + twoDigits(second);
  std::string year = std::to_string(static_cast<int>(date.year()));
  if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
  reading.date = twoDigits(static_cast<unsigned>(date.month())) + "-" +
                 twoDigits(static_cast<unsigned>(date.day())) + "-" + year;
  return reading;
}

class Clock {
 public:
  Clock() = default;
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;
  virtual ~Clock() = default;

  // The local time of day and date, read at one instant. Throws Failure when the host's clock
  // cannot be read.
  virtual ClockReading now() = 0;

  // The seconds since midnight of a fresh reading. Throws as now() does.
  double secondsSinceMidnight() { return now().secondsSinceMidnight; }
};

}  // namespace morv

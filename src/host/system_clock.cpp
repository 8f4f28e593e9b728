/*
 * Reads the real-time clock once and splits that instant into local date and time fields, so that
 * they all belong to the same moment.
 */
#include "host/system_clock.h"

#include <ctime>

#include "common/failure.h"

namespace morv {

ClockReading SystemClock::now() {
  timespec instant{};
  ::clock_gettime(CLOCK_REALTIME, &instant);
  std::tm fields{};
  if (::localtime_r(&instant.tv_sec, &fields) == nullptr) throw Failure("Clock unreadable");
  // tm_year counts from 1900 and tm_mon from 0: 125 and 0 become January 2025.
  const std::chrono::year_month_day date{
      std::chrono::year{fields.tm_year + 1900},
      std::chrono::month{static_cast<unsigned>(fields.tm_mon + 1)},
      std::chrono::day{static_cast<unsigned>(fields.tm_mday)}};
  // Hundredths of the current second, rounded down.
  const auto hundredths = static_cast<int>(instant.tv_nsec / 10'000'000);
  return clockReadingOf(date, fields.tm_hour, fields.tm_min, fields.tm_sec, hundredths);
}

}  // namespace morv

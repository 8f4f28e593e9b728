#include "host/system_clock.h"

#include <ctime>

#include "common/failure.h"

namespace morv {

namespace {

struct LocalTime {
  std::tm fields{};
  long hundredths = 0;  // of the current second, rounded down
};

LocalTime now() {
  timespec instant{};
  ::clock_gettime(CLOCK_REALTIME, &instant);
  LocalTime local;
  if (::localtime_r(&instant.tv_sec, &local.fields) == nullptr) throw Failure("Clock unreadable");
  local.hundredths = instant.tv_nsec / 10'000'000;
  return local;
}

std::string twoDigits(int value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

double SystemClock::secondsSinceMidnight() {
  const LocalTime local = now();
  const long seconds =
      (local.fields.tm_hour * 60L + local.fields.tm_min) * 60L + local.fields.tm_sec;
  // Counting in hundredths keeps the value the nearest double to a whole number of hundredths,
  // as adding 0.01 steps would not.
  return static_cast<double>(seconds * 100 + local.hundredths) / 100.0;
}

std::string SystemClock::timeOfDay() {
  const std::tm fields = now().fields;
  return twoDigits(fields.tm_hour) + ":" + twoDigits(fields.tm_min) + ":" +
         twoDigits(fields.tm_sec);
}

std::string SystemClock::date() {
  const std::tm fields = now().fields;
  std::string year = std::to_string(fields.tm_year + 1900);
  if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
  return twoDigits(fields.tm_mon + 1) + "-" + twoDigits(fields.tm_mday) + "-" + year;
}

}  // namespace morv

#pragma once
// Clocks and a random source whose values a test knows in advance, so that what a dialogue
// writes can be compared byte for byte.

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/clock.h"
#include "host/random_source.h"

namespace morv::test {

// Always tells 12:34:56 on 01-02-2003.
class FixedClock final : public Clock {
 public:
  ClockReading now() override {
    using namespace std::chrono;
    return clockReadingOf(year{2003} / January / 2, 12, 34, 56, 0);
  }
};

// A clock that moves on by the same step at every reading: the first now() tells the start, each
// later one `stepSeconds` (to the hundredth) more, going on into the next day at midnight.
class SteppingClock final : public Clock {
 public:
  // The start is a date and the seconds since its midnight (to the hundredth, below 86400); the
  // step is not negative.
  SteppingClock(std::chrono::year_month_day startDate, double startSeconds, double stepSeconds)
      : day_(std::chrono::sys_days(startDate)),
        hundredths_(std::llround(startSeconds * 100)),
        step_(std::llround(stepSeconds * 100)) {}

  ClockReading now() override {
    const std::int64_t second = hundredths_ / 100;
    const ClockReading reading =
        clockReadingOf(std::chrono::year_month_day(day_), static_cast<int>(second / 3600),
                       static_cast<int>(second / 60 % 60), static_cast<int>(second % 60),
                       static_cast<int>(hundredths_ % 100));
    hundredths_ += step_;
    day_ += std::chrono::days(hundredths_ / kHundredthsPerDay);
    hundredths_ %= kHundredthsPerDay;
    return reading;
  }

 private:
  static constexpr std::int64_t kHundredthsPerDay = 86'400 * 100;

  std::chrono::sys_days day_;
  std::int64_t hundredths_;  // since the midnight that starts day_
  std::int64_t step_;
};

// Gives the values in turn, starting again after the last; as words, each value u in [0, 1) is
// the word u x 2^64.
class FixedRandom final : public RandomSource {
 public:
  explicit FixedRandom(std::vector<double> values = {0.5}) : values_(std::move(values)) {}
  double next() override { return values_[next_++ % values_.size()]; }
  std::uint64_t word() override { return static_cast<std::uint64_t>(std::ldexp(next(), 64)); }

 private:
  std::vector<double> values_;
  std::size_t next_ = 0;
};

}  // namespace morv::test

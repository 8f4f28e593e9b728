#pragma once
// A clock that always tells 12:34:56 on 01-02-2003 and a random source of fixed values, so that
// what a dialogue writes can be compared byte for byte.

#include <vector>

#include "host/clock.h"
#include "host/random_source.h"

namespace morv::test {

class FixedClock final : public Clock {
 public:
  double secondsSinceMidnight() override { return 45296.0; }
  std::string timeOfDay() override { return "12:34:56"; }
  std::string date() override { return "01-02-2003"; }
};

class FixedRandom final : public RandomSource {
 public:
  explicit FixedRandom(std::vector<double> values = {0.5}) : values_(std::move(values)) {}
  double next() override { return values_[next_++ % values_.size()]; }

 private:
  std::vector<double> values_;
  std::size_t next_ = 0;
};

}  // namespace morv::test

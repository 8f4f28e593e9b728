#pragma once

#include <string>

namespace morv {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since midnight, to the hundredth.
  virtual double secondsSinceMidnight() = 0;
  // "hh:mm:ss", 24-hour.
  virtual std::string timeOfDay() = 0;
  // "mm-dd-yyyy".
  virtual std::string date() = 0;
};

}  // namespace morv

#pragma once
// The host's clock in local time.

#include <string>

#include "host/clock.h"

namespace morv {

class SystemClock final : public Clock {
 public:
  double secondsSinceMidnight() override;
  std::string timeOfDay() override;
  std::string date() override;
};

}  // namespace morv

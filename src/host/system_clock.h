#pragma once
// The host's clock in local time.

#include "host/clock.h"

namespace morv {

class SystemClock final : public Clock {
 public:
  SystemClock() = default;
  // One clock_gettime, one localtime_r. Throws Failure("Clock unreadable") when the local time of
  // the instant cannot be worked out.
  ClockReading now() override;
};

}  // namespace morv

#include "common/whole_number.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include "common/failure.h"
#include "common/ieee_double.h"

namespace morv {

double roundHalfEven(double value) {
  // nearbyint follows the current rounding mode, which this program never changes from the
  // default round-to-nearest-even; std::round would send halves away from zero.
  return std::nearbyint(value);
}

namespace {

template <typename Int>
Int toInt(double value) {
  const double rounded = roundHalfEven(value);
  // The bounds are exact doubles for 16 and 32 bits; for 64 bits the upper bound 2^63 is exact
  // and excluded.
  constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double upperExcluded = -lowest;
  if (!(rounded >= lowest && rounded < upperExcluded)) throw Failure(FailureKind::Overflow);
  return static_cast<Int>(rounded);
}

}  // namespace

std::int16_t toInt16(double value) { return toInt<std::int16_t>(value); }
std::int32_t toInt32(double value) { return toInt<std::int32_t>(value); }
std::int64_t toInt64(double value) { return toInt<std::int64_t>(value); }

}  // namespace morv

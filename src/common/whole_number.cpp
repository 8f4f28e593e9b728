#include "common/whole_number.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include "common/failure.h"
#include "common/ieee_double.h"

namespace morv {

double roundHalfEven(double value) {
  // Adding and taking away 2^52 leaves the whole number nearest to a magnitude below 2^52, ties
  // to even, in the default rounding mode, which this program never changes (std::round would
  // send halves away from zero). Every double of 2^52 or more, an infinity or a not-a-number is
  // whole already; the sign is put back so that -0.4 gives -0, as nearbyint does. Written out
  // because nearbyint is a call into the maths library on the x86-64 baseline, and this runs for
  // every draw the distribution view counts and every byte the cipher converts.
  constexpr double kWholeFrom = 0x1p52;
  const double magnitude = std::fabs(value);
  if (!(magnitude < kWholeFrom)) return value;
  const double whole = (magnitude + kWholeFrom) - kWholeFrom;
  return std::copysign(whole, value);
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

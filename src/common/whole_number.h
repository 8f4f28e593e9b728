#pragma once
// Conversions of doubles to signed 16-, 32- and 64-bit integers: round to nearest, halves to the
// even neighbour (2.5 gives 2, 3.5 gives 4); a result outside the type's range throws an
// "Overflow" Failure. One helper for every such conversion in the program.

#include <cmath>
#include <cstdint>

namespace morv {

// Rounds to the nearest whole number, halves to even, as a double (exact for every finite value).
double roundHalfEven(double value);

// roundHalfEven inline, for code compiled for SSE4.1 or AVX2 (the generator's dispatched step
// loops), where it is one rounding instruction. nearbyint rounds in the current rounding mode,
// which this program never changes from the default, to nearest with halves to even, so the two
// agree on every double. Anywhere else nearbyint is a call into the maths library.
[[gnu::always_inline]] inline double roundHalfEvenSse41(double value) {
  return std::nearbyint(value);
}

std::int16_t toInt16(double value);
std::int32_t toInt32(double value);
std::int64_t toInt64(double value);

}  // namespace morv

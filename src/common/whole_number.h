#pragma once
// Conversions of doubles to signed 16-, 32- and 64-bit integers: round to nearest, halves to the
// even neighbour (2.5 gives 2, 3.5 gives 4); a result outside the type's range throws an
// "Overflow" Failure. One helper for every such conversion in the program.

#include <cstdint>

namespace morv {

// Rounds to the nearest whole number, halves to even, as a double (exact for every finite value).
double roundHalfEven(double value);

std::int16_t toInt16(double value);
std::int32_t toInt32(double value);
std::int64_t toInt64(double value);

}  // namespace morv

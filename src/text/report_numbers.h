#pragma once
// Numbers as the batch reports write them, for people rather than for the program's screens
// (number_text.h): counts with their digits grouped, and decimals to a fixed number of places.

#include <cstdint>
#include <string>

namespace morv {

// A count with its digits grouped by commas: 32767 gives "32,767".
std::string groupedDigits(std::uint64_t count);

// `value` with exactly `decimals` digits after the point, rounded to the nearest: 94.06 to one
// decimal gives "94.1", to none "94".
std::string fixedDecimals(double value, int decimals);

}  // namespace morv

/*
 * Builds report text straight from decimal digits, as an integer or in fixed notation.
 */
#include "text/report_numbers.h"

#include <array>
#include <charconv>

namespace morv {

std::string groupedDigits(std::uint64_t count) {
  std::string digits = std::to_string(count);
  // Inserting from the right keeps earlier positions valid: 1234567 becomes 1234,567, then
  // 1,234,567.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string fixedDecimals(double value, int decimals) {
  std::array<char, 400> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value,
                                 std::chars_format::fixed, decimals)
                       .ptr;
  return std::string(text.data(), end);
}

}  // namespace morv

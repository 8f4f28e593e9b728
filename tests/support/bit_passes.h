#pragma once
// The three passes of the block engines in their plain form, over a bit text of '0' and '1' at
// positions 1 to n (position 0 unused) and positions 1 to n of a filled table: the reference the
// engines' BlockBits is held to, bit for bit, in the tests. They throw "Subscript out of range"
// for a partner outside 1 to n and for a table or bit text shorter than n. With them, the plain
// way between a byte and its digits.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "cipher/scramble_table.h"
#include "common/failure.h"

namespace morv::bit_passes {

namespace detail {

[[noreturn]] inline void failSubscript() { throw Failure(FailureKind::SubscriptOutOfRange); }

inline void requireSpan(const std::string& bits, const ScrambleTable& table, int n) {
  if (n < 0 || n > table.lastPosition() || static_cast<std::size_t>(n) >= bits.size()) {
    failSubscript();
  }
}

}  // namespace detail

// The `width` (8 or 7) binary digits of the byte's low `width` bits, most significant first.
inline std::string digitsOf(int width, unsigned char byte) {
  std::string digits;
  for (int weight = 1 << (width - 1); weight >= 1; weight >>= 1) {
    digits += (byte & weight) != 0 ? '1' : '0';
  }
  return digits;
}

// The value a text of '0' and '1' spells, most significant digit first.
inline int valueOf(std::string_view digits) {
  int value = 0;
  for (const char digit : digits) value = value * 2 + (digit == '1' ? 1 : 0);
  return value;
}

inline void exchangeRising(std::string& bits, const ScrambleTable& table, int n, int slot) {
  detail::requireSpan(bits, table, n);
  for (int i = 1; i <= n; ++i) {
    const int partner = table[i][slot];
    if (partner < 1 || partner > n) detail::failSubscript();
    std::swap(bits[i], bits[partner]);
  }
}

inline void exchangeFalling(std::string& bits, const ScrambleTable& table, int n, int slot) {
  detail::requireSpan(bits, table, n);
  for (int i = n; i >= 1; --i) {
    const int partner = table[i][slot];
    if (partner < 1 || partner > n) detail::failSubscript();
    std::swap(bits[i], bits[partner]);
  }
}

inline int alterBitValues(std::string& bits, const ScrambleTable& table, int n) {
  detail::requireSpan(bits, table, n);
  int aboveOne = 0;
  for (int i = 1; i <= n; ++i) {
    const int flip = table[i][2];
    // '0' ^ 1 is '1' and '1' ^ 1 is '0'. Flip values 0 and 1 come at random, so they are applied
    // without a branch; one above 1 (rare) writes "0" whatever the bit was.
    const auto flipped = static_cast<char>(bits[i] ^ (flip & 1));
    bits[i] = flip > 1 ? '0' : flipped;
    aboveOne += flip > 1 ? 1 : 0;
  }
  return aboveOne;
}

}  // namespace morv::bit_passes

#pragma once
// The three passes of the block engines in their plain form, over a bit text of '0' and '1' at
// positions 1 to n (position 0 unused) and positions 1 to n of a filled table: the reference the
// engines' BlockBits is held to, bit for bit, in the tests. They throw "Subscript out of range"
// for a partner outside 1 to n and for a table or bit text shorter than n.

#include <string>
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

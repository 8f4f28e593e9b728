#pragma once
// A key set drawn at random within the ranges the key entry screen asks for, so that a user need
// not invent ten numbers: M a large odd prime, O and R small integers, B a small real, D a small
// fraction, X a large integer much greater than Y, Y greater than Z, Begin an integer, and a
// block size from 16 to 1000.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "keys/key_set.h"

namespace morv {

// Uniform values in [0, 1), as a RandomSource gives them.
using UniformDraw = std::function<double()>;

// The ranges, all ends included. Every value is a whole number or has at most four decimals, so
// that the key file's 15 digits give each back exactly.
struct KeyDrawRanges {
  // M: eight or nine digits, far beyond the million the screen suggests, so that the stream's
  // cycle (some M^1.4 steps) is far beyond what a search can reach; and far below the 10^15 where
  // the fold's rounding gives negative stream errors.
  static constexpr std::uint64_t kMinM = 10'000'000;
  static constexpr std::uint64_t kMaxM = 999'999'999;
  static constexpr int kMinO = 5, kMaxO = 20;
  static constexpr int kMinR = 20, kMaxR = 50;
  // B and D in ten-thousandths: 1.0000 to 4.9999, and .0050 to .0300.
  static constexpr int kMinB = 10'000, kMaxB = 49'999;
  static constexpr int kMinD = 50, kMaxD = 300;
  // X from a tenth of M to M - 1; Y from X / 10,000 to X / 100; Z from Y / 100 to Y / 10, so
  // that X >> Y > Z and all three are at least 1.
  static constexpr int kMinBegin = 1, kMaxBegin = 1000;
  static constexpr int kMinBlockSize = 16, kMaxBlockSize = 1000;
};

struct KeyDrawChoices {
  std::optional<int> blockSize;  // drawn from 16 to 1000 when not given
  bool eightBits = true;
  bool printable = true;
};

// A whole number from `low` to `high` (low <= high) from one draw.
std::uint64_t drawWhole(const UniformDraw& draw, std::uint64_t low, std::uint64_t high);

// Whether n is prime: Miller-Rabin with the first twelve primes as bases, which decides every
// 64-bit n exactly.
bool isPrime(std::uint64_t n);

// The first prime from `start` on (at most high), going on from `low` past `high`; the range must
// hold a prime.
std::uint64_t primeFrom(std::uint64_t start, std::uint64_t low, std::uint64_t high);

// A key set in the ranges, with the choices given. M is the first prime from an odd number drawn
// in its range, so that any source, a fixed one too, gives a key set in a bounded number of draws.
// BitsPerBlock is left to the acceptance.
KeySet drawKeySet(const KeyDrawChoices& choices, const UniformDraw& draw);

}  // namespace morv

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

// Uniform 64-bit words, as a RandomSource gives them.
using UniformWords = std::function<std::uint64_t()>;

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

// How many words a draw takes at most before it gives up on the source being uniform: with the
// ranges of keys (below 2^30 numbers) a uniform source draws again at odds below 2^-34, so only a
// fixed source (a test's) gets this far.
inline constexpr int kMostRedraws = 64;

// A whole number from `low` to `high` (low <= high), each alike. The words are split into `high -
// low + 1` runs of one length, in the order of their values, and a word beyond the last run is
// drawn again (at most kMostRedraws times; then the last number is taken): so a word w that is
// the fraction u of 2^64 gives low + floor(u x (high - low + 1)), or nearly.
std::uint64_t drawWhole(const UniformWords& words, std::uint64_t low, std::uint64_t high);

// Whether n is prime: Miller-Rabin with the first twelve primes as bases, which decides every
// 64-bit n exactly.
bool isPrime(std::uint64_t n);

// The first prime from `start` on (at most high), going on from `low` past `high`; the range must
// hold a prime.
std::uint64_t primeFrom(std::uint64_t start, std::uint64_t low, std::uint64_t high);

// How many odd numbers the draw of M tries before it takes the first prime from the last: about
// one in ten of them is prime, so only a fixed source (a test's) gets this far, and any source
// gives a key set in a bounded number of words.
inline constexpr int kMostPrimeDraws = 1000;

// A key set in the ranges, with the choices given, each value alike likely within its range: M
// is drawn among the odd numbers of its range until one is prime (up to kMostPrimeDraws), so every
// prime of the range is as likely as any other. BitsPerBlock is left to the acceptance.
KeySet drawKeySet(const KeyDrawChoices& choices, const UniformWords& words);

}  // namespace morv

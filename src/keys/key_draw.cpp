#include "keys/key_draw.h"

#include <algorithm>
#include <array>

namespace morv {

namespace {

using Ranges = KeyDrawRanges;

__extension__ using Wide = unsigned __int128;

// a x b mod m without overflow: the 128-bit product of the compiler.
std::uint64_t productMod(std::uint64_t a, std::uint64_t b, std::uint64_t m) {
  return static_cast<std::uint64_t>(static_cast<Wide>(a) * b % m);
}

std::uint64_t powerMod(std::uint64_t base, std::uint64_t exponent, std::uint64_t m) {
  std::uint64_t result = 1;
  base %= m;
  for (; exponent != 0; exponent >>= 1) {
    if ((exponent & 1) != 0) result = productMod(result, base, m);
    base = productMod(base, base, m);
  }
  return result;
}

double whole(const UniformWords& words, std::uint64_t low, std::uint64_t high) {
  return static_cast<double>(drawWhole(words, low, high));
}

// A value of `scale` parts to the unit, drawn in parts.
double decimal(const UniformWords& words, int lowParts, int highParts, double scale) {
  return whole(words, static_cast<std::uint64_t>(lowParts), static_cast<std::uint64_t>(highParts)) /
         scale;
}

// M: an odd number of its range drawn until one is prime.
std::uint64_t drawPrime(const UniformWords& words) {
  // The largest prime of the range is below the largest odd number of it, so the first prime from
  // an odd start is odd too, M = 2 being out of range.
  std::uint64_t odd = 0;
  for (int tries = 0; tries < kMostPrimeDraws; ++tries) {
    odd = drawWhole(words, KeyDrawRanges::kMinM / 2, KeyDrawRanges::kMaxM / 2) * 2 + 1;
    if (isPrime(odd)) return odd;
  }
  return primeFrom(odd, KeyDrawRanges::kMinM, KeyDrawRanges::kMaxM);
}

}  // namespace

std::uint64_t drawWhole(const UniformWords& words, std::uint64_t low, std::uint64_t high) {
  const Wide span = static_cast<Wide>(high - low) + 1;
  const Wide all = Wide{1} << 64;
  // Each number takes `run` words; the `all % span` words above the last run would favour the
  // numbers they fell to.
  const Wide run = all / span;
  const Wide taken = span * run;
  Wide word = 0;
  for (int tries = 0; tries < kMostRedraws; ++tries) {
    word = words();
    if (word < taken) return low + static_cast<std::uint64_t>(word / run);
  }
  return low + static_cast<std::uint64_t>(std::min(word / run, span - 1));
}

bool isPrime(std::uint64_t n) {
  constexpr std::array<std::uint64_t, 12> kBases = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
  if (n < 2) return false;
  for (const std::uint64_t p : kBases) {
    if (n % p == 0) return n == p;
  }
  std::uint64_t odd = n - 1;
  int twos = 0;
  for (; odd % 2 == 0; odd /= 2) ++twos;
  for (const std::uint64_t base : kBases) {
    std::uint64_t x = powerMod(base, odd, n);
    if (x == 1 || x == n - 1) continue;
    bool composite = true;
    for (int i = 1; i < twos && composite; ++i) {
      x = productMod(x, x, n);
      composite = x != n - 1;
    }
    if (composite) return false;
  }
  return true;
}

std::uint64_t primeFrom(std::uint64_t start, std::uint64_t low, std::uint64_t high) {
  for (std::uint64_t n = start;; n = n >= high ? low : n + 1) {
    if (isPrime(n)) return n;
  }
}

KeySet drawKeySet(const KeyDrawChoices& choices, const UniformWords& words) {
  KeySet keys;
  const std::uint64_t M = drawPrime(words);
  keys.M = static_cast<double>(M);
  keys.O = whole(words, Ranges::kMinO, Ranges::kMaxO);
  keys.R = whole(words, Ranges::kMinR, Ranges::kMaxR);
  keys.B = decimal(words, Ranges::kMinB, Ranges::kMaxB, 10'000);
  keys.D = decimal(words, Ranges::kMinD, Ranges::kMaxD, 10'000);
  const std::uint64_t X = drawWhole(words, M / 10, M - 1);
  const std::uint64_t Y = drawWhole(words, (X + 9'999) / 10'000, X / 100);
  const std::uint64_t Z = drawWhole(words, (Y + 99) / 100, Y / 10);
  keys.X = static_cast<double>(X);
  keys.Y = static_cast<double>(Y);
  keys.Z = static_cast<double>(Z);
  keys.Begin = whole(words, Ranges::kMinBegin, Ranges::kMaxBegin);
  keys.BlockSize = choices.blockSize ? *choices.blockSize
                                     : whole(words, Ranges::kMinBlockSize, Ranges::kMaxBlockSize);
  keys.Printable = choices.printable ? "Y" : "N";
  keys.Bits = choices.eightBits ? "8" : "7";
  return keys;
}

}  // namespace morv

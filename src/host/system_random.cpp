#include "host/system_random.h"

#include <array>
#include <cstdint>

namespace morv {

SystemRandom::SystemRandom() {
  // The engine's whole state deserves more than the single 32-bit word a plain seed gives.
  std::random_device device;
  std::array<std::uint32_t, 8> words{};
  for (auto& word : words) word = device();
  std::seed_seq seeds(words.begin(), words.end());
  engine_.seed(seeds);
}

double SystemRandom::next() {
  // The top 53 bits fill a double's significand exactly, so every value is a multiple of 2^-53
  // below 1; dividing all 64 bits could round up to 1.
  constexpr double kUnit = 1.0 / 9007199254740992.0;  // 2^-53
  return static_cast<double>(engine_() >> 11) * kUnit;
}

}  // namespace morv

#pragma once
// Uniform values from a 64-bit engine seeded from the host's random device, so that two runs
// started in the same second still pad their files differently.

#include <random>

#include "host/random_source.h"

namespace morv {

class SystemRandom final : public RandomSource {
 public:
  // Seeds the engine's whole state from the host's random device. Throws what std::random_device
  // throws when the host has no source of entropy.
  SystemRandom();
  // A multiple of 2^-53 in [0, 1).
  double next() override;

 private:
  std::mt19937_64 engine_;
};

}  // namespace morv

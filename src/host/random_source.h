#pragma once
// Uniform random values: the key sets that keygen draws, the pad text of files and the completion
// of their last blocks.

#include <cstdint>

namespace morv {

class RandomSource {
 public:
  RandomSource() = default;
  RandomSource(const RandomSource&) = delete;
  RandomSource& operator=(const RandomSource&) = delete;
  virtual ~RandomSource() = default;

  // 64 bits, each 0 or 1 alike and apart from all others. Throws Failure when the source fails.
  virtual std::uint64_t word() = 0;
  // A value uniform in [0, 1): never 1, whatever the source. Throws what word() throws.
  virtual double next() = 0;
};

}  // namespace morv

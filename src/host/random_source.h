#pragma once
// Uniform random values, for the padding of files among others.

namespace morv {

class RandomSource {
 public:
  RandomSource() = default;
  RandomSource(const RandomSource&) = delete;
  RandomSource& operator=(const RandomSource&) = delete;
  virtual ~RandomSource() = default;

  // A value uniform in [0, 1): never 1, whatever the source. Throws nothing.
  virtual double next() = 0;
};

}  // namespace morv

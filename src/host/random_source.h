#pragma once

namespace morv {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A value uniform in [0, 1).
  virtual double next() = 0;
};

}  // namespace morv

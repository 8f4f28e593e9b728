#pragma once
// The three values the engines take from a generator step for one bit position: the first swap
// partner, the flip value and the second swap partner, raised to their lower bounds as both sides
// raise them.

#include <algorithm>

#include "generator/chaos_generator.h"

namespace morv {

struct CipherDraws {
  double first = 0;
  double flip = 0;
  double second = 0;
};

// d1, d2 and d3 of the step that `stepped` took, with lower bounds only: the fold's rounding can
// put them below 1, 0 and 1, and encryption and decryption must raise them alike. Nothing applies
// upper bounds (a flip value of 2 or more writes 0). Inline, for the engines' step loops.
[[gnu::always_inline]] inline CipherDraws cipherDraws(const ChaosGenerator& stepped) {
  return {std::max(stepped.d1(), 1.0), std::max(stepped.d2(), 0.0), std::max(stepped.d3(), 1.0)};
}

}  // namespace morv

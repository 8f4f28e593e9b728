#pragma once
// How much the stream of a key set hangs on one of its generator keys: how many steps the draws of
// the key set and of its neighbour (that key one unit, or one double, away) stay the same, and the
// finite-time Lyapunov exponent of the folded map along the key set's stream: the mean rate at
// which two nearby states draw apart, before the rounding down that ends each step.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "keys/key_set.h"

namespace morv {

// The keys of the generator, as a key file names them: M O R B D X Y Z.
inline constexpr std::string_view kGeneratorKeyNames = "M O R B D X Y Z";

// The member of KeySet that the key of this name is, or nullptr for any other name.
double KeySet::*generatorKey(std::string_view name);

// The value next to a key's: one more for a whole number of less than 2^53 in size (M, O, R and
// the start values as they are drawn), the next double up for any other (B and D).
double neighbourValue(double value);

// The steps of the Lyapunov exponent unless fewer are asked for: a million, some 20 ms.
inline constexpr std::uint64_t kLyapunovSteps = 1'000'000;

struct KeySensitivity {
  std::string key;           // its name
  double value = 0;          // in the key set
  double neighbour = 0;      // in the neighbour's
  bool oneMore = false;      // whether the neighbour's is one more, or else the next double up
  std::uint64_t warmUp = 0;  // the steps of the warm-up, which both take
  std::uint64_t bound = 0;   // the steps after the warm-up that the comparison may take
  // The first step, counted from the keys (the warm-up's first is 1), whose d1, d2 or d3 differs
  // between the two; nothing when none does within the warm-up and the bound.
  std::optional<std::uint64_t> firstDifference;
  std::uint64_t lyapunovSteps = 0;  // the steps of the exponent, from the warmed-up state
  // The exponent in nats a step: the mean of the logarithm of the growth of a tangent vector
  // under the step's derivative (the fold takes off whole multiples of M and leaves it as it is).
  // Nothing when the vector overflows, vanishes or the exponent takes no steps.
  std::optional<double> lyapunov;
};

// The draws a file uses that the two key sets share: those after the warm-up before the first
// difference, or all `bound` when they never differ.
std::uint64_t sameDraws(const KeySensitivity& sensitivity);

// Measures the sensitivity of the keys (which warm up and step: accepted keys) to the key named
// `key` (one of kGeneratorKeyNames): both key sets from their start, compared over their warm-up
// and `bound` steps more, and the exponent over `lyapunovSteps` steps from the keys' warmed-up
// state. Throws std::invalid_argument for another name, and the step's failures, of either key
// set.
KeySensitivity measureSensitivity(const KeySet& keys, std::string_view key, std::uint64_t bound,
                                  std::uint64_t lyapunovSteps = kLyapunovSteps);

}  // namespace morv

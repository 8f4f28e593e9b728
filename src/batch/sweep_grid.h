#pragma once
// The key sets of a sweep: a grid over one or more keys of a base key set, numbered in one order,
// and the share of them that one of N machines takes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "keys/key_set.h"

namespace morv {

// One key of a grid and the values it takes, in order.
struct GridAxis {
  std::string key;  // "M", "O", "R", "B", "D", "X", "Y", "Z" or "Begin"
  std::vector<double> values;
};

// The keys of a grid, the first varying slowest: key set i takes, of each axis, the value that i
// counts to when the axes after it are the faster digits (as nested loops, the first outermost).
class SweepGrid final {
 public:
  explicit SweepGrid(std::vector<GridAxis> axes) : axes_(std::move(axes)) {}

  const std::vector<GridAxis>& axes() const { return axes_; }
  // The number of key sets: the product of the axes' counts.
  std::size_t size() const;
  // The base keys with the values of key set `index` (below size()).
  KeySet keySet(const KeySet& base, std::size_t index) const;

 private:
  std::vector<GridAxis> axes_;
};

// The most key sets a grid may hold. The run lists its whole share before any work, some 18 bytes
// a key set, so this bounds that list near 180 MB; ten million key sets are some four core-years
// at the default steps, so no real sweep comes near it, but a mistyped count does.
inline constexpr std::size_t kMostGridKeySets = 10'000'000;

// Parses the --grid text: axes separated by commas, each KEY=FROM..TO:COUNT, COUNT values evenly
// spaced from FROM to TO, both included; KEY=FROM..TO:log:COUNT, evenly spaced in the logarithm
// (FROM and TO above 0); or KEY=FROM..TO:primes:COUNT, COUNT distinct primes from the first prime
// from FROM on to the last one up to TO, each the first prime from a point evenly spaced in the
// logarithm (or from the one before it). A COUNT of 1 gives FROM. KEY=VALUE is one value. Throws
// UsageError naming what is wrong: an unknown or repeated key, a bad number or count, a range
// that holds too few primes, more than kMostGridKeySets key sets.
SweepGrid parseSweepGrid(std::string_view text);

// The share --shard I/N takes: key sets I - 1, I - 1 + N, I - 1 + 2N, ...
struct SweepShard {
  std::size_t number = 1;  // I, from 1 to count
  std::size_t count = 1;   // N
  bool takes(std::size_t index) const { return index % count == number - 1; }
};

// Parses I/N (1 <= I <= N). Throws UsageError.
SweepShard parseSweepShard(std::string_view text);

}  // namespace morv

#pragma once
// The orbit diagram: one key swept over a range, a column for each of its values, and in each
// column how often the generator visits each part of X / M's or d1's range once its transient is
// past. A grid of hit counts, for a picture to shade; nothing here draws or touches a file.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "keys/key_set.h"

namespace morv {

// The keys an orbit diagram can sweep: the two of the equations, the step size and the modulus.
enum class SweptKey { R, B, D, M };

// What a column counts: X / M (0 to 1), or d1 (1 to BlockSize).
enum class OrbitValue { X, D1 };

struct OrbitSweep {
  SweptKey key = SweptKey::R;
  double from = 0;  // the key's value in the first column
  double to = 0;    // and in the last
  OrbitValue of = OrbitValue::X;
  std::size_t columns = 0;  // 1 or more
  std::size_t bins = 0;     // the parts of X / M's range from 0 to 1, for X; for d1 see orbitBins
  std::uint64_t skip = 0;   // steps after the warm-up that count nothing
  std::uint64_t steps = 0;  // the steps after those whose values are counted
};

// The key's value in a column: from + (to - from) x column / (columns - 1), the first column's
// `from` and the last's `to` exactly; for M rounded to a whole number, halves to even.
double sweptValue(const OrbitSweep& sweep, std::size_t column);

// The keys of a column: `keys` with the swept key at its value there.
KeySet columnKeys(const KeySet& keys, const OrbitSweep& sweep, std::size_t column);

// The bins of a column: sweep.bins for X / M, one for each d1 from 1 to BlockSize for d1.
std::size_t orbitBins(const OrbitSweep& sweep, const KeySet& keys);

// The hits of every column, bin 0 the lowest values.
struct OrbitDiagram {
  std::size_t columns = 0;
  std::size_t bins = 0;
  std::vector<std::uint64_t> hits;  // column after column
  // Values outside 0 to 1 (X / M, from the fold's rounding) or 1 to BlockSize (d1), not counted.
  std::uint64_t outside = 0;
  // Columns whose keys made a step fail (an overflow): they count nothing from that step on.
  std::vector<std::size_t> failedColumns;

  std::uint64_t hitsAt(std::size_t column, std::size_t bin) const {
    return hits[column * bins + bin];
  }
};

// Told how many steps of all columns are taken, from any of the threads but one call at a time,
// and at the end with done == total.
class OrbitObserver {
 public:
  virtual ~OrbitObserver() = default;
  virtual void stepsTaken(std::uint64_t done, std::uint64_t total) = 0;
};

// The steps all columns take: the warm-up, the skipped and the counted steps of each.
std::uint64_t orbitTotalSteps(const KeySet& keys, const OrbitSweep& sweep);

// Each column from its own keys (columnKeys) reset and warmed up (Begin + 31 steps), `skip` steps
// taken, then `steps` steps whose X / M or d1 is counted in its bin. The columns run on up to
// `jobs` threads, each on its own; the grid is the same for any number of them. `keys` must be
// accepted keys (their BlockSize a whole number of 1 or more) whose warm-up count fits 16 bits.
OrbitDiagram traceOrbits(const KeySet& keys, const OrbitSweep& sweep, std::size_t jobs,
                         OrbitObserver& observer);

}  // namespace morv

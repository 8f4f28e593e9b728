/*
 * Sweeps one key over a range and counts, for each of its values, where the generator's output
 * falls, giving a grid of columns by bins. traceOrbits sizes the grid, then runs each column as an
 * independent job with its own generator, keys and slice of the grid, so the counting needs no
 * lock. The threads share only the progress, which is an atomic sum with a lock around the
 * observer. Per-column results are merged after the threads are done, in column order.
 */
#include "generator/orbit_diagram.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "common/failure.h"
#include "common/maths.h"
#include "common/run_on_threads.h"
#include "generator/chaos_generator.h"
#include "generator/warm_up.h"

namespace morv {

namespace {

// Steps a column takes between two reports of the progress: some 10 ms.
constexpr std::uint64_t kReportSteps = 1 << 20;

// The bin of the value a step left, or `bins` for a value outside the range.
struct Binning {
  OrbitValue of;
  std::size_t bins;

  // Both range tests are negated so that a NaN, which fails every comparison, counts as outside.
  // They must come before the casts, as converting an out-of-range double to an integer is
  // undefined. With 4 bins a share of 0.6 gives 2.4 and so bin 2; a d1 of 1 goes to bin 0.
  [[gnu::always_inline]] std::size_t binOf(const ChaosGenerator& stepped) const {
    if (of == OrbitValue::X) {
      const double share = stepped.X() / stepped.M();
      if (!(share >= 0 && share < 1)) return bins;
      // share x bins may round up to bins just below 1.
      return std::min(static_cast<std::size_t>(share * static_cast<double>(bins)), bins - 1);
    }
    const double d1 = stepped.d1();
    if (!(d1 >= 1 && d1 <= static_cast<double>(bins))) return bins;
    return static_cast<std::size_t>(d1) - 1;
  }
};

// The progress of all columns, told to the observer by whichever thread finds it free.
class SharedProgress {
 public:
  SharedProgress(OrbitObserver& observer, std::uint64_t total)
      : observer_(observer), total_(total) {}

  void add(std::uint64_t steps) {
    const std::uint64_t done = done_ += steps;
    // A thread that finds another one reporting goes on without waiting; its steps are already in
    // the sum. Reports can therefore be skipped or come out of order. The final total is left to
    // end().
    const std::unique_lock lock(telling_, std::try_to_lock);
    if (lock.owns_lock() && done < total_) observer_.stepsTaken(done, total_);
  }
  void end() { observer_.stepsTaken(total_, total_); }

 private:
  OrbitObserver& observer_;
  const std::uint64_t total_;
  std::atomic<std::uint64_t> done_{0};
  std::mutex telling_;
};

// `count` steps in rounds, each told to the progress.
template <class Body>
void stepInRounds(ChaosGenerator& generator, std::uint64_t count, SharedProgress& progress,
                  Body&& body) {
  // A count of 2,500,000 runs as two rounds of 1,048,576 and one of 402,848. The same body serves
  // all rounds, so what it captures carries over; a count of 0 does nothing.
  while (count > 0) {
    const std::uint64_t round = std::min(count, kReportSteps);
    runSteps(generator, round, body);
    count -= round;
    progress.add(round);
  }
}

std::uint64_t warmUpSteps(const KeySet& keys) {
  // A negative count must become 0 before the cast, or it would wrap to a huge unsigned number.
  return static_cast<std::uint64_t>(std::max<int>(0, warmUpCount(keys)));
}

}  // namespace

double sweptValue(const OrbitSweep& sweep, std::size_t column) {
  double value = sweep.from;
  // The end value is assigned, not computed, so rounding cannot shift it. A single column is
  // column 0 and keeps `from`, which also keeps the division by columns - 1 away from zero.
  if (column + 1 >= sweep.columns && column > 0) {
    value = sweep.to;
  } else if (column > 0) {
    const double share = static_cast<double>(column) / static_cast<double>(sweep.columns - 1);
    value = sweep.from + (sweep.to - sweep.from) * share;
  }
  // Neighbouring columns can get the same M: from 100 to 101 in three columns gives 100, 100 and
  // 101.
  return sweep.key == SweptKey::M ? maths::nearbyint(value) : value;
}

KeySet columnKeys(const KeySet& keys, const OrbitSweep& sweep, std::size_t column) {
  KeySet swept = keys;
  const double value = sweptValue(sweep, column);
  // A key added to SweptKey needs a case here, or all its columns would run on unchanged keys.
  switch (sweep.key) {
    case SweptKey::R: swept.R = value; break;
    case SweptKey::B: swept.B = value; break;
    case SweptKey::D: swept.D = value; break;
    case SweptKey::M: swept.M = value; break;
  }
  return swept;
}

std::size_t orbitBins(const OrbitSweep& sweep, const KeySet& keys) {
  if (sweep.of == OrbitValue::X) return sweep.bins;
  // BlockSize is not among the swept keys, so all columns have the same number of bins and the
  // grid stays rectangular.
  return static_cast<std::size_t>(std::max(1.0, std::ceil(keys.BlockSize)));
}

std::uint64_t orbitTotalSteps(const KeySet& keys, const OrbitSweep& sweep) {
  return (warmUpSteps(keys) + sweep.skip + sweep.steps) * sweep.columns;
}

OrbitDiagram traceOrbits(const KeySet& keys, const OrbitSweep& sweep, std::size_t jobs,
                         OrbitObserver& observer) {
  OrbitDiagram diagram;
  diagram.columns = sweep.columns;
  diagram.bins = orbitBins(sweep, keys);
  diagram.hits.assign(diagram.columns * diagram.bins, 0);
  // Begin is not swept: every column takes the same warm-up.
  const std::uint64_t warming = warmUpSteps(keys);
  std::vector<std::uint64_t> outside(sweep.columns, 0);
  // Chars rather than bools: vector<bool> packs its elements into shared bits, and threads writing
  // neighbouring columns would race.
  std::vector<char> failed(sweep.columns, 0);
  SharedProgress progress(observer, orbitTotalSteps(keys, sweep));
  const Binning binning{sweep.of, diagram.bins};

  runOnThreads(sweep.columns, jobs, [&](std::size_t column, std::size_t) {
    std::uint64_t* const hits = diagram.hits.data() + column * diagram.bins;
    // Counted here, and stored once the column is done: neighbours share cache lines.
    std::uint64_t missed = 0;
    try {
      ChaosGenerator generator;
      warmUp(generator, columnKeys(keys, sweep, column));
      progress.add(warming);
      stepInRounds(generator, sweep.skip, progress, [](const ChaosGenerator&) {});
      stepInRounds(
          generator, sweep.steps,
          progress, [&](const ChaosGenerator& stepped) __attribute__((always_inline)) {
            const std::size_t bin = binning.binOf(stepped);
            // binOf returns `bins` itself for a value outside the range, so this test also keeps
            // the write inside the column's slice.
            if (bin < binning.bins) {
              ++hits[bin];
            } else {
              ++missed;
            }
          });
      outside[column] = missed;
    } catch (const Failure&) {
      // A failed column is cleared entirely, including hits counted before the failure. Its misses
      // are dropped too, since the store into `outside` was skipped.
      std::fill(hits, hits + diagram.bins, 0);
      failed[column] = 1;
    }
  });
  // Failed columns never report their remaining steps, so the sum can stay short of the total;
  // this call still brings the observer to it.
  progress.end();
  for (std::size_t column = 0; column < sweep.columns; ++column) {
    diagram.outside += outside[column];
    if (failed[column] != 0) diagram.failedColumns.push_back(column);
  }
  return diagram;
}

}  // namespace morv

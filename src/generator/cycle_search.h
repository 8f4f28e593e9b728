#pragma once
// The cycle of the generator's stream. After every step X, Y and Z are whole numbers below M (or
// close to that range), so the state is finite and the stream from any start is eventually
// periodic: a tail of steps seen once, then a period that repeats for ever. The search finds both
// with Brent's method, in constant memory: one saved state, compared with the state after each
// step, and moved on at each power of two.

#include <algorithm>
#include <cstdint>
#include <optional>

#include "generator/chaos_generator.h"

namespace morv {

// Where a stream repeats: the states after steps tail + period + i and tail + i are the same for
// every i >= 0, and tail and period are the smallest such counts. The start state itself counts as
// the state after step 0.
struct StreamCycle {
  std::uint64_t tail = 0;
  std::uint64_t period = 0;
  bool operator==(const StreamCycle&) const = default;
};

enum class CycleStage {
  Period,  // the steps of the stream, until the period shows or the bound is reached
  Tail,    // the steps of two copies of the stream a period apart, until they meet
};

// Told how far a search has come, a few times a second at the generator's speed: often enough for
// a progress bar, rarely enough to cost nothing.
class CycleSearchObserver {
 public:
  CycleSearchObserver() = default;
  CycleSearchObserver(const CycleSearchObserver&) = delete;
  CycleSearchObserver& operator=(const CycleSearchObserver&) = delete;
  virtual ~CycleSearchObserver() = default;

  // `done` of at most `total` steps of the stage are taken. Throws nothing.
  virtual void progress(CycleStage stage, std::uint64_t done, std::uint64_t total) = 0;
};

// How many steps the search takes between two reports: about 4 million, some 50 ms.
inline constexpr std::uint64_t kCycleReportSteps = std::uint64_t{1} << 22;

// The state after each step equals the saved one only in the cycle, and then first at a distance
// of the period, as long as the saved state is in the cycle and the period is at most the power
// of two that the distance may grow to before the state is saved anew.
struct BrentSearch {
  double X = 0, Y = 0, Z = 0;  // the saved state
  std::uint64_t power = 1;     // the distance at which the state is saved next
  std::uint64_t distance = 0;  // the steps since it was saved
  bool found = false;

  explicit BrentSearch(const ChaosGenerator& start) : X(start.X()), Y(start.Y()), Z(start.Z()) {}

  // After each step: whether the period has shown (then `distance` is the period).
  [[gnu::always_inline]] bool meets(const ChaosGenerator& stepped) {
    ++distance;
    // One branch for the three compares, as the step does for its finite tests.
    const bool sameX = stepped.X() == X;
    const bool sameY = stepped.Y() == Y;
    const bool sameZ = stepped.Z() == Z;
    if (sameX & sameY & sameZ) return found = true;
    if (distance == power) {
      X = stepped.X();
      Y = stepped.Y();
      Z = stepped.Z();
      power *= 2;
      distance = 0;
    }
    return false;
  }
};

// Steps the generator at most `bound` times on the step path of this run, calling body(stepped)
// after each step, until the period shows. Returns the steps taken and, when it showed, the
// period; the generator is left after the last step taken. The body must follow runSteps' rules;
// it sees every step taken, the one that shows the period too.
struct PeriodSearch {
  std::uint64_t steps = 0;
  std::optional<std::uint64_t> period;
  std::uint64_t tailAtMost = 0;  // the step of the saved state, which is in the cycle
};
template <class Body>
PeriodSearch searchPeriod(ChaosGenerator& generator, std::uint64_t bound, Body&& body,
                          CycleSearchObserver* observer) {
  BrentSearch brent(generator);
  PeriodSearch search;
  while (search.steps < bound && !brent.found) {
    const std::uint64_t chunk = std::min(kCycleReportSteps, bound - search.steps);
    search.steps += runSteps(
        generator, chunk, [&](const ChaosGenerator& stepped) __attribute__((always_inline)) {
          body(stepped);
          return !brent.meets(stepped);
        });
    if (observer != nullptr) observer->progress(CycleStage::Period, search.steps, bound);
  }
  if (brent.found) {
    search.period = brent.distance;
    // The state was saved after step power - 1 (steps 0, 1, 3, 7, ...).
    search.tailAtMost = brent.power - 1;
  }
  return search;
}

// The tail of a stream from `start` whose period is known, and at most `maxTail`: two copies a
// period apart, stepped together until their states meet. Takes period + 2 x tail steps.
std::uint64_t measureTail(const ChaosGenerator& start, std::uint64_t period, std::uint64_t maxTail,
                          CycleSearchObserver* observer);

// The cycle of the stream from the generator's state, when its period shows within `bound` steps
// (every cycle whose tail and period are both below a third of the bound does); nothing
// otherwise. The generator is left where the period search stopped. Throws the step's failures.
std::optional<StreamCycle> findCycle(ChaosGenerator& generator, std::uint64_t bound,
                                     CycleSearchObserver* observer = nullptr);

}  // namespace morv

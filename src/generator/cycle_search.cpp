#include "generator/cycle_search.h"

namespace morv {

namespace {

[[gnu::always_inline]] inline bool sameState(const ChaosGenerator& a, const ChaosGenerator& b) {
  // One branch for the three compares, as the step does for its finite tests.
  const bool sameX = a.X() == b.X();
  const bool sameY = a.Y() == b.Y();
  const bool sameZ = a.Z() == b.Z();
  return sameX & sameY & sameZ;
}

// Steps both copies together, at most `bound` times, until their states meet; returns the steps
// taken. runSteps drives one generator, and a second one stepped from its body would sit in
// memory on the step's chain: this loop holds both in registers, and the two independent chains
// overlap, so that a pair of steps costs little more than one. It folds as runSteps' copy for the
// same CPU does.
template <FoldBy kFold>
[[gnu::always_inline]] inline std::uint64_t stepTogether(ChaosGenerator& behind,
                                                         ChaosGenerator& ahead,
                                                         std::uint64_t bound) {
  ChaosGenerator a = behind;
  ChaosGenerator b = ahead;
  std::uint64_t taken = 0;
  while (taken < bound && !sameState(a, b)) {
    a.step<kFold>();
    b.step<kFold>();
    ++taken;
  }
  behind = a;
  ahead = b;
  return taken;
}

std::uint64_t stepTogetherBaseline(ChaosGenerator& behind, ChaosGenerator& ahead,
                                   std::uint64_t bound) {
  return stepTogether<FoldBy::Division>(behind, ahead, bound);
}

#ifdef MORV_STEP_PATH_X86
// Compiled for SSE4.1 as runSteps' own copy is (see chaos_generator.h).
[[gnu::target("sse4.1")]] std::uint64_t stepTogetherSse41(ChaosGenerator& behind,
                                                          ChaosGenerator& ahead,
                                                          std::uint64_t bound) {
  return stepTogether<FoldBy::Reciprocal>(behind, ahead, bound);
}
#endif

std::uint64_t stepTogetherOnThisPath(ChaosGenerator& behind, ChaosGenerator& ahead,
                                     std::uint64_t bound) {
#ifdef MORV_STEP_PATH_X86
  // The AVX2 machines have SSE4.1 too: its copy serves them.
  if (chosenStepPath() != StepPath::Baseline) return stepTogetherSse41(behind, ahead, bound);
#endif
  return stepTogetherBaseline(behind, ahead, bound);
}

}  // namespace

std::uint64_t measureTail(const ChaosGenerator& start, std::uint64_t period, std::uint64_t maxTail,
                          CycleSearchObserver* observer) {
  const std::uint64_t total = period + maxTail;
  ChaosGenerator behind = start;
  ChaosGenerator ahead = start;
  std::uint64_t lead = 0;
  while (lead < period) {
    lead +=
        runSteps(ahead, std::min(kCycleReportSteps, period - lead), [](const ChaosGenerator&) {});
    if (observer != nullptr) observer->progress(CycleStage::Tail, lead, total);
  }
  // The two meet first at the start of the cycle, after at most maxTail steps; the bound of each
  // round only makes room for the reports.
  std::uint64_t tail = 0;
  for (;;) {
    const std::uint64_t taken =
        stepTogetherOnThisPath(behind, ahead, std::min(kCycleReportSteps, maxTail - tail));
    tail += taken;
    if (observer != nullptr) observer->progress(CycleStage::Tail, period + tail, total);
    if (sameState(behind, ahead) || tail >= maxTail) return tail;
  }
}

std::optional<StreamCycle> findCycle(ChaosGenerator& generator, std::uint64_t bound,
                                     CycleSearchObserver* observer) {
  const ChaosGenerator start = generator;
  const PeriodSearch search = searchPeriod(
      generator, bound, [](const ChaosGenerator&) {}, observer);
  if (!search.period) return std::nullopt;
  return StreamCycle{measureTail(start, *search.period, search.tailAtMost, observer),
                     *search.period};
}

}  // namespace morv

// Speed of the cycle search against the bare step loop: Brent's method costs a compare of the state
// and a count each step, off the step's chain of dependent operations, so the search should run
// at 0.9 times the bare loop's rate or better (BM_PeriodSearch against BM_NativeChain and against
// BM_Step, the program's own loop on the path of this run). The tail's two generators stepped
// together, and the whole analysis with its counts, are measured too. Items are steps.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "generator/chaos_generator.h"
#include "generator/cycle_search.h"
#include "generator/key_analysis.h"
#include "generator/step_path.h"
#include "generator/warm_up.h"
#include "native/bare_step_loop.h"
#include "support/key_sets.h"

namespace {

// Far fewer steps than the suggested keys' cycle needs (some 9 x 10^8), so none is found.
constexpr std::uint64_t kSteps = 20'000'000;

void keep(const double& value) { asm volatile("" : : "m"(value)); }

void BM_NativeChain(benchmark::State& state) {
  const morv::KeySet k = morv::test::suggestedKeys();
  for (auto _ : state) {
    morv::bench::BareRun run{k.M, k.O, k.R, k.B, k.D, k.BlockSize, k.X, k.Y, k.Z};
    morv::bench::bareCheckLoop(run, kSteps);
    benchmark::DoNotOptimize(run);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSteps));
}
BENCHMARK(BM_NativeChain)->Unit(benchmark::kMillisecond);

void BM_Step(benchmark::State& state) {
  state.SetLabel(morv::stepPathName(morv::chosenStepPath()));
  for (auto _ : state) {
    morv::ChaosGenerator generator;
    morv::warmUp(generator, morv::test::suggestedKeys());
    morv::runSteps(generator, kSteps, [](const morv::ChaosGenerator& stepped) {
      keep(stepped.d1());
      keep(stepped.d2());
      keep(stepped.d3());
    });
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSteps));
}
BENCHMARK(BM_Step)->Unit(benchmark::kMillisecond);

void BM_PeriodSearch(benchmark::State& state) {
  state.SetLabel(morv::stepPathName(morv::chosenStepPath()));
  for (auto _ : state) {
    morv::ChaosGenerator generator;
    morv::warmUp(generator, morv::test::suggestedKeys());
    const auto cycle = morv::findCycle(generator, kSteps);
    benchmark::DoNotOptimize(cycle);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSteps));
}
BENCHMARK(BM_PeriodSearch)->Unit(benchmark::kMillisecond);

// The tail of a stream taken as its period: two copies kSteps apart that never meet within the
// kSteps allowed, so 3 x kSteps steps in all.
void BM_TailSearch(benchmark::State& state) {
  for (auto _ : state) {
    morv::ChaosGenerator generator;
    morv::warmUp(generator, morv::test::suggestedKeys());
    benchmark::DoNotOptimize(morv::measureTail(generator, kSteps, kSteps, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * 3 * static_cast<std::int64_t>(kSteps));
}
BENCHMARK(BM_TailSearch)->Unit(benchmark::kMillisecond);

// The analysis over the same steps: the search with the errors, the spreads and the dependence of
// the draws on those before counted.
void BM_Analysis(benchmark::State& state) {
  const morv::KeySet keys = morv::test::suggestedKeys();
  for (auto _ : state) {
    morv::ChaosGenerator generator;
    morv::warmUp(generator, keys);
    const morv::StreamAnalysis analysis = morv::analyzeStream(generator, keys, kSteps);
    benchmark::DoNotOptimize(analysis.steps);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSteps));
}
BENCHMARK(BM_Analysis)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Speed of the generator step on each of its paths against the bare chain of dependent operations
// it is made of, built for the baseline like the program and built for this very machine
// (-march=native), and of the negative stream check through its real dialogue against the bare
// step.
//
// Goals: a step on the dispatched paths (SSE4.1, AVX2) within 1.05 times the floor worked out from
// instruction_latency_bench, and on the baseline path within 1.5 times the baseline chain; the
// check through its dialogue at 95% or more of the step rate on the same path (BM_Step of that path
// against BM_NegativeStreamCheck, whose label names the path of this run).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <optional>

#include "console/console.h"
#include "generator/chaos_generator.h"
#include "generator/negative_check.h"
#include "generator/negative_check_dialogue.h"
#include "generator/step_path.h"
#include "generator/warm_up.h"
#include "native/bare_step_loop.h"
#include "support/key_sets.h"
#include "support/scripted_terminal.h"

namespace {

constexpr std::uint64_t kStepsPerLoop = 1000;

// Keeps a value alive without telling the compiler that memory may have changed, as
// benchmark::DoNotOptimize does: in a step loop that would make it reload the state every step.
void keep(const double& value) { asm volatile("" : : "m"(value)); }

// The body of the step benchmarks: the three derived values kept, nothing else.
const auto keepDerived = [](const morv::ChaosGenerator& stepped) {
  keep(stepped.d1());
  keep(stepped.d2());
  keep(stepped.d3());
};

// The generator warmed up under the suggested keys, for `path` (a path this CPU lacks fails the
// benchmark and gives nothing).
std::optional<morv::ChaosGenerator> warmedFor(benchmark::State& state, morv::StepPath path) {
  if (!morv::stepPathAvailable(path)) {
    state.SkipWithError("this CPU does not have the path");
    return std::nullopt;
  }
  state.SetLabel(morv::stepPathName(path));
  morv::ChaosGenerator generator;
  morv::warmUp(generator, morv::test::suggestedKeys());
  return generator;
}

// Steps as the program's loops take them (runSteps), on the path of range(0): 0 the baseline,
// 1 SSE4.1, 2 AVX2. A path this CPU lacks is skipped.
void BM_Step(benchmark::State& state) {
  const auto path = static_cast<morv::StepPath>(state.range(0));
  auto generator = warmedFor(state, path);
  if (!generator) return;
  while (state.KeepRunningBatch(kStepsPerLoop)) {
    morv::runSteps(path, *generator, kStepsPerLoop, keepDerived);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Step)->ArgName("path")->Arg(0)->Arg(1)->Arg(2);

// The dispatched copies of range(0) (1 SSE4.1, 2 AVX2) with the fold dividing, as they would
// without the reciprocal fold: the reciprocal is kept only while BM_Step on the same path is at
// least 10% faster than this.
void BM_StepFoldByDivision(benchmark::State& state) {
#ifdef MORV_STEP_PATH_X86
  const auto path = static_cast<morv::StepPath>(state.range(0));
  auto generator = warmedFor(state, path);
  if (!generator) return;
  auto body = keepDerived;
  using Body = decltype(body);
  while (state.KeepRunningBatch(kStepsPerLoop)) {
    if (path == morv::StepPath::Avx2) {
      morv::detail::stepLoopAvx2<Body, morv::FoldBy::Division>(*generator, kStepsPerLoop, body);
    } else {
      morv::detail::stepLoopSse41<Body, morv::FoldBy::Division>(*generator, kStepsPerLoop, body);
    }
  }
  state.SetItemsProcessed(state.iterations());
#else
  state.SkipWithError("no dispatched paths on this architecture");
#endif
}
BENCHMARK(BM_StepFoldByDivision)->ArgName("path")->Arg(1)->Arg(2);

// The same operations with the same dependencies on plain locals, without the class and without
// the failure checks: the latency floor a step can reach.
void BM_BareChain(benchmark::State& state) {
  const morv::KeySet k = morv::test::suggestedKeys();
  const double M = k.M, O = k.O, R = k.R, B = k.B, D = k.D, size = k.BlockSize;
  double x = k.X, y = k.Y, z = k.Z;
  benchmark::DoNotOptimize(x);
  for (auto _ : state) {
    const double dx = ((y - x) * O) * D;
    const double dy = (((R * x) - y) - (x * z)) * D;
    const double dz = ((x * y) - (B * z)) * D;
    const double mx = x + dx, my = y + dy, mz = z + dz;
    x = std::floor(mx - std::floor(mx / M) * M);
    y = std::floor(my - std::floor(my / M) * M);
    z = std::floor(mz - std::floor(mz / M) * M);
    double d1 = std::floor((x * size) / M) + 1;
    double d2 = std::floor((y / M) * 2);
    double d3 = std::floor((z * size) / M) + 1;
    benchmark::DoNotOptimize(d1);
    benchmark::DoNotOptimize(d2);
    benchmark::DoNotOptimize(d3);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareChain);

// The same chain, with the checks' counting, built with -O2 -march=native.
void BM_NativeChain(benchmark::State& state) {
  const morv::KeySet k = morv::test::suggestedKeys();
  morv::bench::BareRun run{k.M, k.O, k.R, k.B, k.D, k.BlockSize, k.X, k.Y, k.Z};
  while (state.KeepRunningBatch(kStepsPerLoop)) morv::bench::bareCheckLoop(run, kStepsPerLoop);
  benchmark::DoNotOptimize(run);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NativeChain);

// The check as menu choice 6 runs it, with the key arriving after range(0) polls; items are
// iterations of the check.
void BM_NegativeStreamCheck(benchmark::State& state) {
  const auto iterations = static_cast<std::uint64_t>(state.range(0));
  morv::test::ScriptedTerminal terminal;
  morv::Console console(terminal);
  morv::ChaosGenerator generator;
  state.SetLabel(morv::stepPathName(morv::chosenStepPath()));
  for (auto _ : state) {
    morv::warmUp(generator, morv::test::suggestedKeys());
    terminal.pressAtPoll(terminal.polls() + iterations + 1, "q");
    terminal.type(" ");
    morv::RunNegativeStreamCheck(console, generator);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(iterations));
}
BENCHMARK(BM_NegativeStreamCheck)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

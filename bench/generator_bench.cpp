// Speed of the generator step against the bare chain of dependent operations it is made of, and of
// the negative stream check through its real dialogue against the bare step.
//
// Goals: a step within 1.5 times the chain; the check at 80% or more of the step rate.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "console/console.h"
#include "generator/chaos_generator.h"
#include "generator/negative_check.h"
#include "generator/negative_check_dialogue.h"
#include "generator/warm_up.h"
#include "support/key_sets.h"
#include "support/scripted_terminal.h"

namespace {

void BM_Step(benchmark::State& state) {
  morv::ChaosGenerator generator;
  morv::warmUp(generator, morv::test::suggestedKeys());
  for (auto _ : state) {
    generator.step();
    benchmark::DoNotOptimize(generator.d1());
    benchmark::DoNotOptimize(generator.d2());
    benchmark::DoNotOptimize(generator.d3());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Step);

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

// The check as menu choice 6 runs it, with the key arriving after range(0) polls; items are
// iterations of the check.
void BM_NegativeStreamCheck(benchmark::State& state) {
  const auto iterations = static_cast<std::uint64_t>(state.range(0));
  morv::test::ScriptedTerminal terminal;
  morv::Console console(terminal);
  morv::ChaosGenerator generator;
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

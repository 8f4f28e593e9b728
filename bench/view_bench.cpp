// Speed of the distribution view's drawing loop through its real dialogue and the scripted
// terminal, against the bare generator step and against the loop without the console.
//
// Goal: the loop through the dialogue at 50% or more of the step rate. The terminal is not
// redrawn per mark: the dialogue makes one key check per mark, and the real terminal redraws
// only when its pacer says so (at most some 60 times a second).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/console.h"
#include "display/framebuffer.h"
#include "generator/chaos_generator.h"
#include "generator/distribution_view.h"
#include "generator/distribution_view_dialogue.h"
#include "generator/step_path.h"
#include "generator/warm_up.h"
#include "support/key_sets.h"
#include "support/scripted_terminal.h"

namespace {

constexpr std::uint64_t kStepsPerLoop = 1000;

// Keeps a value alive without telling the compiler that memory may have changed, as
// benchmark::DoNotOptimize does: in a step loop that would make it reload the state every step.
void keep(const double& value) { asm volatile("" : : "m"(value)); }

// The bare step as the view's loop takes it (runSteps, on the path of this run).
void BM_Step(benchmark::State& state) {
  morv::ChaosGenerator generator;
  morv::warmUp(generator, morv::test::suggestedKeys());
  state.SetLabel(morv::stepPathName(morv::chosenStepPath()));
  while (state.KeepRunningBatch(kStepsPerLoop)) {
    morv::runSteps(generator, kStepsPerLoop, [](const morv::ChaosGenerator& stepped) {
      keep(stepped.d1());
      keep(stepped.d2());
      keep(stepped.d3());
    });
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Step);

// The counting and the marks on a framebuffer, without the console or a key check.
void BM_MarksOnAFramebuffer(benchmark::State& state) {
  const auto section = static_cast<morv::ViewSection>(state.range(0));
  const morv::KeySet keys = morv::test::suggestedKeys();
  morv::ChaosGenerator generator;
  morv::warmUp(generator, keys);
  morv::ValueCounts counts(keys.BlockSize);
  morv::Framebuffer picture;
  const morv::ViewWindow window = morv::sectionWindow(section, keys.BlockSize);
  picture.setWindow(window.left, window.bottom, window.right, window.top);
  morv::SectionRun run(section, counts);
  while (state.KeepRunningBatch(kStepsPerLoop)) {
    morv::runSteps(generator, kStepsPerLoop, [&](const morv::ChaosGenerator& stepped) {
      if (const std::optional<morv::ViewMark> mark = run.markFor(stepped)) {
        if (mark->kind == morv::ViewMark::Kind::Point) {
          picture.plot(mark->xa, mark->ya, 15);
        } else {
          picture.line(mark->xa, mark->ya, mark->xb, mark->yb, 15);
        }
      }
    });
  }
  benchmark::DoNotOptimize(picture.version());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MarksOnAFramebuffer)->Arg(1)->Arg(2);

// Menu choice 4 as the user runs it: the question, section range(0), the key that begins, the
// drawing until the key that comes after range(1) key checks, the count line, back, "0". Items
// are values drawn.
void BM_DistributionView(benchmark::State& state) {
  const auto section = static_cast<char>('0' + state.range(0));
  const auto values = static_cast<std::uint64_t>(state.range(1));
  const morv::KeySet keys = morv::test::suggestedKeys();
  morv::ChaosGenerator generator;
  morv::warmUp(generator, keys);
  for (auto _ : state) {
    state.PauseTiming();
    // A terminal per run: the scripted one keeps every picture shown at a key wait.
    auto terminal = std::make_unique<morv::test::ScriptedTerminal>();
    auto console = std::make_unique<morv::Console>(*terminal);
    terminal->type(std::string("Y") + section + " ");
    terminal->pressAtPoll(values, "q");
    terminal->type("x0");
    state.ResumeTiming();
    morv::RunDistributionView(*console, generator, keys, {14, 15, 1});
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values));
}
BENCHMARK(BM_DistributionView)
    ->Args({1, 1'000'000})
    ->Args({2, 1'000'000})
    ->Args({3, 1'000'000})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

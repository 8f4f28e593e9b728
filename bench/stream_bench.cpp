// Speed of writing a 32,767-line number stream file (the most a continuous file holds), next to
// its two parts: the generator steps alone and the formatting of the same lines alone. Every row
// counts lines, so the rows compare directly: the share of the formatting is the file's time per
// line over the formatting's. The file is written to memory and, in the Disk rows, to a real file
// put in place as the command does it, which shows what the I/O adds.
//
// Goal: the file's time is the steps' and the formatting's, not the I/O's.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/byte_sink.h"
#include "files/output_file.h"
#include "files/posix_file.h"
#include "generator/chaos_generator.h"
#include "generator/number_stream.h"
#include "generator/step_path.h"
#include "generator/warm_up.h"
#include "support/key_sets.h"
#include "support/temp_dir.h"

namespace {

constexpr int kLines = 32767;
const morv::StreamStamp kStamp{"12:34:56", "01-02-2003"};

// The generator after both warm-ups; range(0) is N (0 for raw fractions).
struct Rig {
  explicit Rig(const benchmark::State& state)
      : keys(morv::test::suggestedKeys()),
        plan(morv::planNumberStream({static_cast<std::int16_t>(state.range(0)), false, kLines})) {
    morv::warmUp(warmed, keys);
    morv::takeStreamWarmUp(warmed, keys);
  }
  morv::KeySet keys;
  morv::StreamPlan plan;
  morv::ChaosGenerator warmed;
};

void BM_StreamFileInMemory(benchmark::State& state) {
  Rig rig(state);
  morv::NullStreamObserver quiet;
  for (auto _ : state) {
    morv::ChaosGenerator generator = rig.warmed;
    morv::StringSink sink;
    morv::writeNumberStream(generator, rig.plan, kStamp, sink, quiet);
    benchmark::DoNotOptimize(sink.bytes().data());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_StreamFileInMemory)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_StreamFileOnDisk(benchmark::State& state) {
  Rig rig(state);
  morv::test::TempDir dir;
  morv::NullStreamObserver quiet;
  for (auto _ : state) {
    morv::ChaosGenerator generator = rig.warmed;
    const std::unique_ptr<morv::OutputFile> file =
        morv::createReplacingFile(dir.path() / "STREAM.TXT", morv::FileAccess::Shared);
    morv::writeNumberStream(generator, rig.plan, kStamp, *file, quiet);
    file->close();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_StreamFileOnDisk)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

// Keeps a value alive without telling the compiler that memory may have changed, as
// benchmark::DoNotOptimize does: in a step loop that would make it reload the state every step.
void keep(const double& value) { asm volatile("" : : "m"(value)); }

// The steps of the file without its lines, taken as the file takes them (runSteps).
void BM_StepsOnly(benchmark::State& state) {
  Rig rig(state);
  state.SetLabel(morv::stepPathName(morv::chosenStepPath()));
  for (auto _ : state) {
    morv::ChaosGenerator generator = rig.warmed;
    morv::runSteps(generator, kLines, [](const morv::ChaosGenerator& stepped) {
      keep(stepped.X());
      keep(stepped.Y());
      keep(stepped.Z());
    });
    benchmark::DoNotOptimize(generator);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_StepsOnly)->Arg(0)->Unit(benchmark::kMillisecond);

// The lines of the file without its steps: the same values, taken beforehand.
void BM_FormattingOnly(benchmark::State& state) {
  Rig rig(state);
  const auto N = static_cast<std::int16_t>(state.range(0));
  std::vector<morv::StreamTriplet> values;
  morv::ChaosGenerator generator = rig.warmed;
  for (int i = 0; i < kLines; ++i) {
    generator.step();
    values.push_back({generator.X(), generator.Y(), generator.Z(), generator.M()});
  }
  std::string line;
  for (auto _ : state) {
    for (int i = 0; i < kLines; ++i) {
      line.clear();
      morv::appendStreamLine(line, i + 1, values[static_cast<std::size_t>(i)], N);
      benchmark::DoNotOptimize(line.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_FormattingOnly)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

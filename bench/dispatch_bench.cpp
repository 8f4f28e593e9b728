// The negative stream check as users run it, `morvathelin check --keys K --iterations 100000000`,
// against a bare loop of the same step built with -O2 -march=native, the two run alternately so
// that both meet the same machine. The keys are those of vector v5 (a modulus near 10^15), which
// meet negative stream errors: the bare loop's counts must equal the program's, or the row fails.
// Each row reports the mean seconds of the program (`program_s`) and of the bare loop (`bare_s`)
// and their ratio; the program runs on the path of the row, forced by MORV_STEP_PATH.
//
// Goal: on the dispatched paths (SSE4.1, AVX2) the program within 1.11 times the bare loop.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "generator/step_path.h"
#include "generator/warm_up.h"
#include "keys/key_file.h"
#include "native/bare_step_loop.h"
#include "support/key_sets.h"
#include "support/temp_dir.h"
#include "text/number_text.h"

namespace {

constexpr std::uint64_t kIterations = 100'000'000;

morv::KeySet errorKeys() {
  morv::KeySet keys = morv::test::suggestedKeys();
  keys.M = 999999999999999;
  keys.X = 500000000000000;
  keys.Y = 1000000000000;
  keys.Z = 1000000000;
  return keys;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the command and returns everything it wrote; empty when it could not be run or failed.
std::string outputOf(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[256];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
    output.append(buffer, got);
  if (pclose(pipe) != 0) output.clear();
  return output;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

void BM_CheckCommandAgainstBareLoop(benchmark::State& state) {
  const auto path = static_cast<morv::StepPath>(state.range(0));
  if (!morv::stepPathAvailable(path)) {
    state.SkipWithError("this CPU does not have the path");
    return;
  }
  state.SetLabel(morv::stepPathName(path));
  const morv::KeySet keys = errorKeys();
  const morv::test::TempDir folder;
  folder.write("k.key", std::string(morv::formatKeyFile("", keys).view()));
  const std::string command = std::string("MORV_STEP_PATH=") + morv::stepPathName(path) + " " +
                              quoted(MORV_BINARY) + " check --keys " +
                              quoted((folder.path() / "k.key").string()) + " --iterations " +
                              std::to_string(kIterations);
  double programSeconds = 0;
  double bareSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const std::string output = outputOf(command);
    programSeconds += secondsSince(start);

    start = std::chrono::steady_clock::now();
    morv::bench::BareRun run{keys.M,         keys.O, keys.R, keys.B, keys.D,
                             keys.BlockSize, keys.X, keys.Y, keys.Z};
    morv::bench::bareCheckLoop(run, static_cast<std::uint64_t>(morv::warmUpCount(keys)));
    run.errorsX = run.errorsY = run.errorsZ = 0;
    morv::bench::bareCheckLoop(run, kIterations);
    bareSeconds += secondsSince(start);

    const std::string counts = "Errors: X " + morv::numberTextBare(run.errorsX) + " Y " +
                               morv::numberTextBare(run.errorsY) + " Z " +
                               morv::numberTextBare(run.errorsZ) + "\n";
    if (output.find(counts) == std::string::npos) {
      state.SkipWithError(("the program's counts differ from the bare loop's " + counts).c_str());
      return;
    }
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["program_s"] = programSeconds / runs;
  state.counters["bare_s"] = bareSeconds / runs;
  state.counters["ratio"] = programSeconds / bareSeconds;
}
BENCHMARK(BM_CheckCommandAgainstBareLoop)
    ->ArgName("path")
    ->Arg(2)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

// The raw draws as a test battery takes them, `morvathelin draws --keys K --of WHAT --count N`
// read from a pipe, against the bare loop of the same step built with -O2 -march=native (the
// reference of dispatch_bench), the two run alternately so that both meet the same machine. Each
// row reports the program's steps a second (`program_steps_s`, the whole run: start, warm-up and
// the N steps written), the bare loop's (`bare_steps_s`) and their ratio, the program's rate over
// the bare loop's. The reader takes 1 MiB at a time and checks the length. The keys are the
// suggested ones.
//
// Goal: ratio 0.9 or more for every source and format.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "generator/warm_up.h"
#include "keys/key_file.h"
#include "native/bare_step_loop.h"
#include "support/key_sets.h"
#include "support/temp_dir.h"

namespace {

constexpr std::uint64_t kDraws = 100'000'000;

struct Row {
  const char* of;
  const char* format;
  std::uint64_t bytes;  // for kDraws
};
const Row kRows[] = {{"x", "u32le", kDraws * 4},
                     {"x", "f64le", kDraws * 8},
                     {"d1", "u32le", kDraws * 4},
                     {"d2", "u8", kDraws},
                     {"bits", "u8", kDraws / 8}};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the command and returns how many bytes it wrote; 0 when it could not be run or failed.
std::uint64_t bytesFrom(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return 0;
  std::vector<char> buffer(1 << 20);
  std::uint64_t bytes = 0;
  while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) bytes += got;
  return pclose(pipe) == 0 ? bytes : 0;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

void BM_DrawsThroughAPipeAgainstBareLoop(benchmark::State& state) {
  const Row& row = kRows[state.range(0)];
  state.SetLabel(std::string(row.of) + " " + row.format);
  const morv::KeySet keys = morv::test::suggestedKeys();
  const morv::test::TempDir folder;
  folder.write("k.key", std::string(morv::formatKeyFile("", keys).view()));
  const std::string command = quoted(MORV_BINARY) + " draws --keys " +
                              quoted((folder.path() / "k.key").string()) + " --of " + row.of +
                              " --format " + row.format + " --count " + std::to_string(kDraws);
  double programSeconds = 0;
  double bareSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const std::uint64_t bytes = bytesFrom(command);
    programSeconds += secondsSince(start);
    if (bytes != row.bytes) {
      state.SkipWithError(("the program wrote " + std::to_string(bytes) + " bytes").c_str());
      return;
    }

    start = std::chrono::steady_clock::now();
    morv::bench::BareRun run{keys.M,         keys.O, keys.R, keys.B, keys.D,
                             keys.BlockSize, keys.X, keys.Y, keys.Z};
    morv::bench::bareCheckLoop(run, static_cast<std::uint64_t>(morv::warmUpCount(keys)));
    morv::bench::bareCheckLoop(run, kDraws);
    bareSeconds += secondsSince(start);
    benchmark::DoNotOptimize(run.X);
  }
  const auto runs = static_cast<double>(state.iterations());
  const double steps = static_cast<double>(kDraws) * runs;
  state.counters["program_steps_s"] = steps / programSeconds;
  state.counters["bare_steps_s"] = steps / bareSeconds;
  state.counters["ratio"] = bareSeconds / programSeconds;
}
BENCHMARK(BM_DrawsThroughAPipeAgainstBareLoop)
    ->ArgName("row")
    ->DenseRange(0, 4)
    ->Iterations(3)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

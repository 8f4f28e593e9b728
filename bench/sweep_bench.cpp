// Speed of a sweep through the batch tool as a user runs it: a grid of key sets with M near
// 10^15, whose streams show no cycle within the steps, so that every key set takes the same
// 20 million steps, with 1, 2, 4, ... jobs up to one per core (or MORV_BENCH_JOBS). Each job has
// four key sets to do. Figures are key sets per second; per_job is that divided by the jobs.
//
// Goal: with one job per core, at least 0.9 x cores times the rate of one job. The cores must be
// free for that: on a shared machine give MORV_BENCH_JOBS the cores that are.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "batch/batch.h"
#include "common/text_channel.h"
#include "support/key_file_builder.h"
#include "support/key_sets.h"
#include "support/temp_dir.h"

namespace {

constexpr int kKeySetsPerJob = 4;
constexpr const char* kSteps = "20000000";

void BM_Sweep(benchmark::State& state) {
  const morv::test::TempDir dir;
  morv::KeySet keys = morv::test::suggestedKeys();
  keys.M = 999999999999989;  // a prime near 10^15
  dir.write("k.key", morv::test::KeyFileBuilder(keys).text());
  const auto jobs = static_cast<int>(state.range(0));
  const std::string grid = "X=500000..900000:" + std::to_string(jobs * kKeySetsPerJob);
  const std::string out = (dir.path() / "s.jsonl").string();
  const std::vector<std::string> args = {"sweep",  "--keys", (dir.path() / "k.key").string(),
                                         "--grid", grid,     "--steps",
                                         kSteps,   "--jobs", std::to_string(jobs),
                                         "--out",  out};
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(out);
    state.ResumeTiming();
    morv::StringInput in;
    morv::StringOutput printed;
    morv::StringOutput err;
    if (morv::RunBatch(args, in, printed, err) != 0) state.SkipWithError(err.str().c_str());
  }
  const auto done = static_cast<double>(state.iterations() * jobs * kKeySetsPerJob);
  state.counters["key_sets_per_second"] = benchmark::Counter(done, benchmark::Counter::kIsRate);
  state.counters["per_job"] =
      benchmark::Counter(done / static_cast<double>(jobs), benchmark::Counter::kIsRate);
}

// 1, 2, 4, ... jobs, and one per core (or MORV_BENCH_JOBS).
void jobCounts(benchmark::internal::Benchmark* bench) {
  int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (const char* asked = std::getenv("MORV_BENCH_JOBS")) cores = std::max(1, std::atoi(asked));
  for (int jobs = 1; jobs < cores; jobs *= 2) bench->Arg(jobs);
  bench->Arg(cores);
}

BENCHMARK(BM_Sweep)->Apply(jobCounts)->ArgName("jobs")->UseRealTime()->Unit(
    benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

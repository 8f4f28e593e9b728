// Speed of keygen as a user runs it, with its default analysis (10,000,000 steps) and with the
// billion steps it took before, which analyze still takes. Figures are seconds a key file.
//
// Goal: the default at most 0.25 s a key file, well under the second a user would wait for. The
// redraws (rare: keys in keygen's ranges almost never show a cycle or an error) come into the
// mean as they come.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "common/text_channel.h"
#include "support/temp_dir.h"

namespace {

void BM_Keygen(benchmark::State& state) {
  morv::test::TempDir dir;
  const std::string key = (dir.path() / "k.key").string();
  std::vector<std::string> args = {"keygen", "--overwrite"};
  if (state.range(0) != 0) {
    args.push_back("--steps");
    args.push_back(std::to_string(state.range(0)));
  }
  args.push_back(key);
  for (auto _ : state) {
    morv::StringInput in;
    morv::StringOutput out;
    morv::StringOutput err;
    if (morv::RunBatch(args, in, out, err) != 0) state.SkipWithError(err.str().c_str());
  }
  state.SetLabel(state.range(0) == 0 ? "default" : "--steps " + std::to_string(state.range(0)));
}
// 0: no --steps, the default.
BENCHMARK(BM_Keygen)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keygen)->Arg(1'000'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

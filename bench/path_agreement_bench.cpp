// The long form of the step paths' agreement test: 10^9 steps of each key set on every path this
// CPU has, compared with the baseline bit for bit every million steps (a hash of every step's
// X, Y, Z, d1, d2, d3, and the state itself). The key sets are the vectors' (v5 with a modulus
// near 10^15 meets negative stream errors), a modulus near 2^53 and a modulus and step that are
// not whole: the ones where a reciprocal fold's product lands nearest to whole numbers. Too long
// for the test command (about a minute a row); one row per key set, so that the rows can run side
// by side (--benchmark_filter). A row that meets a difference ends with an error naming the
// steps; `errors` counts the steps with a derived value below its bound, as the check does.

#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "generator/chaos_generator.h"
#include "generator/negative_check.h"
#include "generator/step_path.h"
#include "generator/warm_up.h"
#include "keys/key_file.h"
#include "support/key_sets.h"

namespace {

constexpr std::uint64_t kSteps = 1'000'000'000;
constexpr std::uint64_t kChunkSteps = 1'000'000;

// Mixes the bits of every step into one number, so that two runs compare step by step.
struct StepHash {
  std::uint64_t value = 0xcbf29ce484222325;
  void add(const morv::ChaosGenerator& g) {
    for (const double v : {g.X(), g.Y(), g.Z(), g.d1(), g.d2(), g.d3()})
      value = (value ^ std::bit_cast<std::uint64_t>(v)) * 0x100000001b3;
  }
};

bool sameState(const morv::ChaosGenerator& a, const morv::ChaosGenerator& b) {
  StepHash ha, hb;
  ha.add(a);
  hb.add(b);
  return ha.value == hb.value;
}

void BM_PathsAgree(benchmark::State& state, const morv::KeySet& keys) {
  std::vector<morv::StepPath> paths;
  for (const auto path : {morv::StepPath::Sse41, morv::StepPath::Avx2}) {
    if (morv::stepPathAvailable(path)) paths.push_back(path);
  }
  double errors = 0;
  for (auto _ : state) {
    morv::ChaosGenerator baseline;
    morv::warmUp(baseline, keys);
    std::vector<morv::ChaosGenerator> others(paths.size(), baseline);
    morv::NegativeStreamCounts counts;
    for (std::uint64_t done = 0; done < kSteps; done += kChunkSteps) {
      StepHash expected;
      morv::runSteps(morv::StepPath::Baseline, baseline, kChunkSteps,
                     [&](const morv::ChaosGenerator& stepped) {
                       expected.add(stepped);
                       counts.record(stepped);
                     });
      for (std::size_t i = 0; i < paths.size(); ++i) {
        StepHash hash;
        morv::runSteps(paths[i], others[i], kChunkSteps,
                       [&](const morv::ChaosGenerator& stepped) { hash.add(stepped); });
        if (hash.value != expected.value || !sameState(others[i], baseline)) {
          state.SkipWithError((std::string(morv::stepPathName(paths[i])) + " differs in steps " +
                               std::to_string(done + 1) + " to " +
                               std::to_string(done + kChunkSteps))
                                  .c_str());
          return;
        }
      }
    }
    errors = counts.total();
  }
  state.counters["errors"] = errors;
  state.SetLabel(std::to_string(paths.size()) + " paths against the baseline");
}

morv::KeySet vectorKeys(const std::string& name) {
  std::ifstream file(std::string(MORV_VECTORS) + "/" + name + ".key", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  return morv::parseKeyFile(bytes).keys;
}

using morv::test::keysOf;

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (const char* name :
       {"v1_b16_py8", "v2_b17_py7", "v3_b100_pn8", "v4_b1000_pn7", "v5_m1e15_py8"}) {
    benchmark::RegisterBenchmark((std::string("BM_PathsAgree/") + name).c_str(), BM_PathsAgree,
                                 vectorKeys(name))
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  }
  benchmark::RegisterBenchmark("BM_PathsAgree/m_near_2p53", BM_PathsAgree,
                               keysOf(9007199254740881, .01, 4e15, 3e15, 2e15))
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("BM_PathsAgree/m_and_d_not_whole", BM_PathsAgree,
                               keysOf(1000003.375, .0123, 500000.5, 1000.25, 10))
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

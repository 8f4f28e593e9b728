// Speed of the many-file runs: 2,000 plaintexts of 10,000 bytes encrypted into a folder, and the
// encrypted files decrypted back, through the batch tool as a user runs it, with 1, 2, 4, ... jobs
// up to one per core. Figures are files per second; per_job is that divided by the jobs.
//
// Goal: with one job per core, at least 0.7 x cores times the rate of one job. The files live in
// the system's temporary folder (TMPDIR): on a disk every output is synced before it takes its
// name, which the disk may not keep up with; on a memory file system (TMPDIR=/dev/shm) the syncs
// cost nothing and the run is the cipher's alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch.h"
#include "common/text_channel.h"
#include "support/key_file_builder.h"
#include "support/key_sets.h"
#include "support/temp_dir.h"

namespace {

constexpr std::size_t kFiles = 2000;
constexpr std::size_t kPlaintextBytes = 10000;

// The key file, the plaintexts and their encrypted files, made once for every row.
struct Folder {
  Folder() {
    dir.write("k.key", morv::test::KeyFileBuilder(morv::test::suggestedKeys()).text());
    keyFile = (dir.path() / "k.key").string();
    std::filesystem::create_directory(dir.path() / "enc");
    std::filesystem::create_directory(dir.path() / "dec");
    std::string plaintext(kPlaintextBytes, '\0');
    for (std::size_t f = 0; f < kFiles; ++f) {
      for (std::size_t i = 0; i < kPlaintextBytes; ++i) {
        plaintext[i] = static_cast<char>((i * 131 + f * 7 + 3) % 256);
      }
      const std::string name = "p" + std::to_string(f) + ".txt";
      dir.write("plain/" + name, plaintext);
      plaintexts.push_back((dir.path() / "plain" / name).string());
      encrypted.push_back((dir.path() / "enc" / name).string() + ".enc");
    }
  }

  morv::test::TempDir dir;
  std::string keyFile;
  std::vector<std::string> plaintexts;
  std::vector<std::string> encrypted;
};

Folder& folder() {
  static Folder made;
  return made;
}

// Each run writes into an empty out folder, as a first run does: the folder is emptied between
// runs, off the clock.
void runFiles(benchmark::State& state, const std::string& command,
              const std::vector<std::string>& files, const std::string& outFolder) {
  std::vector<std::string> args = {command,
                                   "--keys",
                                   folder().keyFile,
                                   "--out-dir",
                                   outFolder,
                                   "--jobs",
                                   std::to_string(state.range(0))};
  args.insert(args.end(), files.begin(), files.end());
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(outFolder);
    std::filesystem::create_directory(outFolder);
    state.ResumeTiming();
    morv::StringInput in;
    morv::StringOutput out;
    morv::StringOutput err;
    if (morv::RunBatch(args, in, out, err) != 0) state.SkipWithError(err.str().c_str());
  }
  const auto done = static_cast<double>(state.iterations() * kFiles);
  state.counters["files_per_second"] = benchmark::Counter(done, benchmark::Counter::kIsRate);
  state.counters["per_job"] =
      benchmark::Counter(done / static_cast<double>(state.range(0)), benchmark::Counter::kIsRate);
}

void BM_EncryptFiles(benchmark::State& state) {
  runFiles(state, "encrypt", folder().plaintexts, (folder().dir.path() / "enc").string());
}

void BM_DecryptFiles(benchmark::State& state) {
  // The encrypted files the encrypt rows leave, made here when this row runs alone.
  const std::string encrypted = (folder().dir.path() / "enc").string();
  if (!std::filesystem::exists(folder().encrypted.back())) {
    std::vector<std::string> args = {"encrypt",   "--keys",  folder().keyFile,
                                     "--out-dir", encrypted, "--overwrite"};
    args.insert(args.end(), folder().plaintexts.begin(), folder().plaintexts.end());
    morv::StringInput in;
    morv::StringOutput out;
    morv::StringOutput err;
    morv::RunBatch(args, in, out, err);
  }
  runFiles(state, "decrypt", folder().encrypted, (folder().dir.path() / "dec").string());
}

// 1, 2, 4, ... jobs, and one per core.
void jobCounts(benchmark::internal::Benchmark* bench) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int jobs = 1; jobs < cores; jobs *= 2) bench->Arg(jobs);
  bench->Arg(cores);
}

BENCHMARK(BM_EncryptFiles)
    ->Apply(jobCounts)
    ->ArgName("jobs")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecryptFiles)
    ->Apply(jobCounts)
    ->ArgName("jobs")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Speed of the many-file runs: 2,000 plaintexts of 10,000 bytes encrypted into a folder, and the
// encrypted files decrypted back, through the batch tool as a user runs it, with 1, 2, 4, ... jobs
// up to one per core. Figures are files per second; per_job is that divided by the jobs.
//
// BM_EncryptFilesInMemory and BM_DecryptFilesInMemory do the same files' cipher work alone, in
// memory over the cores, as the many-file run does it: with `shared` 0 every file draws its own
// steps from a copy of the warmed-up state (the one-file form's way), with 1 the run draws them
// once and every file reads them (cipher/shared_draws.h); the ratio of the two rows is what the
// shared draws win.
//
// Goal: with one job per core, at least 0.7 x cores times the rate of one job. The files live in
// the system's temporary folder (TMPDIR): on a disk every output is synced before it takes its
// name, which the disk may not keep up with; on a memory file system (TMPDIR=/dev/shm) the syncs
// cost nothing and the run is the cipher's alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch.h"
#include "cipher/accepted_keys.h"
#include "cipher/encrypted_file.h"
#include "cipher/file_cipher.h"
#include "cipher/shared_draws.h"
#include "common/byte_sink.h"
#include "common/run_on_threads.h"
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

// The keys of the key file, accepted and warmed up, with the plaintexts and their encrypted files
// in memory.
struct InMemory {
  InMemory() {
    warmed.keys = morv::test::suggestedKeys();
    warmed.accept();
    warmed.warmUp();
    std::string plaintext(kPlaintextBytes, '\0');
    for (std::size_t f = 0; f < kFiles; ++f) {
      for (std::size_t i = 0; i < kPlaintextBytes; ++i) {
        plaintext[i] = static_cast<char>((i * 131 + f * 7 + 3) % 256);
      }
      plaintexts.push_back(plaintext);
    }
    morv::AcceptedKeys keys = warmed;
    for (const std::string& text : plaintexts) encrypted.push_back(encrypt(text, keys, nullptr));
  }

  // One file from the warmed-up state, as a thread of the many-file run makes it.
  std::string encrypt(const std::string& text, morv::AcceptedKeys& keys,
                      morv::SharedDraws* shared) const {
    keys.generator = warmed.generator;
    morv::StringSink sink;
    morv::EncryptedFileWriter writer(sink, keys.keys);
    writer.writeHeader("");
    morv::CipherTools tools = keys.tools();
    tools.shared = shared;
    morv::NullCipherObserver quiet;
    morv::encryptText(text, tools, writer, quiet, [] { return 0.5; });
    return std::string(sink.bytes());
  }

  std::string decrypt(const std::string& file, morv::AcceptedKeys& keys,
                      morv::SharedDraws* shared) const {
    keys.generator = warmed.generator;
    morv::StringSink sink;
    morv::CipherTools tools = keys.tools();
    tools.shared = shared;
    morv::NullCipherObserver quiet;
    morv::decryptFile(file, morv::scanStart(morv::checkHeader(file), keys.keys), tools, sink,
                      quiet);
    return std::string(sink.bytes());
  }

  morv::AcceptedKeys warmed;
  std::vector<std::string> plaintexts;
  std::vector<std::string> encrypted;
};

InMemory& inMemory() {
  static InMemory made;
  return made;
}

// Every file once per run, over range(0) threads; with range(1) the steps are drawn once for the
// run, as the batch tool draws them.
void runInMemory(benchmark::State& state, bool encrypting) {
  const InMemory& files = inMemory();
  const auto jobs = static_cast<std::size_t>(state.range(0));
  std::deque<morv::AcceptedKeys> threads(jobs, files.warmed);
  std::vector<std::string> outputs(kFiles);
  for (auto _ : state) {
    std::unique_ptr<morv::SharedDraws> shared;
    if (state.range(1) != 0) {
      shared = std::make_unique<morv::SharedDraws>(files.warmed.keys, files.warmed.generator,
                                                   encrypting);
    }
    morv::runOnThreads(kFiles, jobs, [&](std::size_t index, std::size_t thread) {
      outputs[index] = encrypting
                           ? files.encrypt(files.plaintexts[index], threads[thread], shared.get())
                           : files.decrypt(files.encrypted[index], threads[thread], shared.get());
    });
    benchmark::DoNotOptimize(outputs.data());
  }
  const auto done = static_cast<double>(state.iterations() * kFiles);
  state.counters["files_per_second"] = benchmark::Counter(done, benchmark::Counter::kIsRate);
}

void BM_EncryptFilesInMemory(benchmark::State& state) { runInMemory(state, true); }
void BM_DecryptFilesInMemory(benchmark::State& state) { runInMemory(state, false); }

// One job and one per core, each with the steps drawn per file and drawn once.
void sharedRows(benchmark::internal::Benchmark* bench) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  bench->ArgNames({"jobs", "shared"});
  for (const int jobs : {1, cores}) {
    for (const int shared : {0, 1}) bench->Args({jobs, shared});
  }
}

// 1, 2, 4, ... jobs, and one per core.
void jobCounts(benchmark::internal::Benchmark* bench) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int jobs = 1; jobs < cores; jobs *= 2) bench->Arg(jobs);
  bench->Arg(cores);
}

BENCHMARK(BM_EncryptFilesInMemory)->Apply(sharedRows)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecryptFilesInMemory)->Apply(sharedRows)->UseRealTime()->Unit(benchmark::kMillisecond);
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

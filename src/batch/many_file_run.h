#pragma once
// The many-file run of encrypt and decrypt, whatever it does to each file: the key file loaded and
// warmed up once, the out folder checked, the outputs planned, the files spread over threads
// (each reading the steps that every file draws, drawn once, or starting from a copy of the
// warmed-up state for a file they do not reach), each finished output written by the thread
// that made it and named in batches as the jobs go on, the rest in one sweep at the end, and the
// failures and the counts reported.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "batch/batch.h"
#include "batch/batch_arguments.h"
#include "batch/many_file_plan.h"
#include "batch/warmed_up_keys.h"
#include "cipher/file_cipher.h"
#include "cipher/shared_draws.h"
#include "common/secret_text.h"
#include "files/drives.h"
#include "files/files.h"
#include "host/system_random.h"

namespace morv {

// What one thread keeps for the files it takes: the state each file starts from afresh, and
// random draws of its own.
class ThreadState final {
 public:
  // The warmed-up state, as `warmed` holds it, for one file to use up.
  WarmedUpKeys& freshKeys(const WarmedUpKeys& warmed) {
    if (keys_) {
      // Only the generator moves in a file: the keys stay as they are, and each block draws the
      // positions of its table before anything reads them, so the table is not copied again.
      keys_->generator = warmed.generator;
    } else {
      keys_.emplace(warmed);
    }
    return *keys_;
  }

  RandomDraw draw() {
    if (!random_) random_.emplace();
    return [this] { return random_->next(); };
  }

 private:
  std::optional<WarmedUpKeys> keys_;
  std::optional<SystemRandom> random_;
};

// What a many-file run hands to each file.
struct ManyFileRun {
  const WarmedUpKeys& warmed;
  const std::string& keyFile;
  Files& files;
  OutputRules rules;  // of every output, but for the permissions of its input
  // The steps every file draws, drawn once for the run and read by every thread.
  SharedDraws* shared = nullptr;
};

// What one file of a many-file run comes to before it is written.
struct FinishedFile {
  std::unique_ptr<OutputFile> output;
  SecretText bytes;
  std::optional<std::string> warning;
};

// One file of a many-file run, from its input to the bytes of its output, which it has created
// but not written. Throws a Failure naming the input.
using FileJob = std::function<FinishedFile(const FileTask&, const ManyFileRun&, ThreadState&)>;

// Reads the input of a file (its failure names the input).
InputFile readInput(const ManyFileRun& run, const FileTask& task, std::size_t maxBytes);

// The output of a file: everything that can be known before writing is checked here, but the
// file itself is not opened before it is written, so that an output holds no descriptor while its
// bytes are being made. A new file gets `newPermissions` less the umask. Its failures name the
// output.
std::unique_ptr<OutputFile> createOutput(const ManyFileRun& run, const FileTask& task,
                                         unsigned newPermissions);

// The value of --jobs, or one job per core without it. Throws UsageError for one that is not a
// whole number from 1 to kMostJobs.
std::size_t jobsOf(const BatchArguments& arguments);

// Refuses keys the jobs cannot use (a Failure naming the key file), before any file is read.
using KeyCheck = std::function<void(const WarmedUpKeys& keys, const std::string& keyFile)>;

// The many-file form of `arguments` (--keys, --out-dir, --jobs, --overwrite, --quiet, --verbose,
// FILE...): every FILE done by `job`, at most --jobs (and as many as the limit of open files
// allows) at a time. Reports each file that fails, and each warning, as one line on host.err, then
// the counts when a file failed, with --verbose, or after the progress line of a terminal; never
// with --quiet, which draws no progress line either. Returns 1 when any file failed, or when the
// outputs' folder could not be synced at the end, else 0. Throws UsageError and, before any file,
// Failure for keys or an out folder that cannot be used.
int runManyFiles(CipherDirection direction, const BatchArguments& arguments, BatchHost& host,
                 const KeyCheck& requireKeys, const FileJob& job);

}  // namespace morv

#include "batch/many_file_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>
#include <utility>

#include "batch/batch_io.h"
#include "batch/batch_messages.h"
#include "batch/many_file_progress.h"
#include "batch/warmed_up_keys.h"
#include "common/failure.h"
#include "common/run_on_threads.h"
#include "common/wipe.h"
#include "files/output_file.h"
#include "files/posix_file.h"
#include "files/process_limits.h"
#include "text/report_numbers.h"
#include "text/shown_name.h"

namespace morv {

namespace fs = std::filesystem;

InputFile readInput(const ManyFileRun& run, const FileTask& task, std::size_t maxBytes) {
  return run.files.readInput(task.input, maxBytes);
}

std::unique_ptr<OutputFile> createOutput(const ManyFileRun& run, const FileTask& task,
                                         unsigned newPermissions) {
  OutputRules rules = run.rules;
  rules.newPermissions = newPermissions;
  rules.nameSeenFree = task.outputSeenFree;
  return run.files.createOutput(task.output, rules);
}

namespace {

// More threads than this would be mostly waiting, each holding its own copy of the keys' tables.
constexpr std::size_t kMostJobs = 1024;

struct FileOutcome {
  std::optional<std::string> failure;  // the line telling why the file failed
  std::optional<std::string> warning;
};

// Calls `step`; returns the line of its failure, if it throws: the input, then what failed (the
// file a failure names, when that is another: the output, the key file).
template <typename Step>
std::optional<std::string> failureOf(const FileTask& task, Step&& step) noexcept {
  try {
    step();
    return std::nullopt;
  } catch (const Failure& failure) {
    if (failure.path() == task.input) return failureLine(failure);
    return shownName(task.input) + ": " + failureLine(failure);
  } catch (const std::exception& failure) {
    return shownName(task.input) + ": " + failure.what();
  } catch (...) {
    return shownName(task.input) + ": unexpected failure";
  }
}

void writeOutput(OutputFile& file, std::string_view bytes) {
  file.write(bytes);
  file.close();
}

}  // namespace

std::size_t jobsOf(const BatchArguments& arguments) {
  if (!arguments.has("--jobs")) return std::max(1u, std::thread::hardware_concurrency());
  const std::string& text = arguments.value("--jobs");
  std::size_t jobs = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (error != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > kMostJobs) {
    throw UsageError{"the jobs must be a whole number from 1 to " + std::to_string(kMostJobs) +
                     ", not '" + text + "'"};
  }
  return jobs;
}

namespace {

// How many files may be on their way at once under the limit of open files: each holds its input
// while it is read and its output while it is written, besides what the process holds anyway;
// half the limit is left to the outputs that wait, written, for their names (files/output_file.h).
constexpr std::uint64_t kHeldAnyway = 64;
constexpr std::uint64_t kHeldPerJob = 2;

// The outputs named together while the jobs go on: a run of N files has about kBatches syncs of
// the file system, and none before kLeastBatch files wait. Named all at the end, a run spent a
// sixth of its time on the names alone (2,000 files on tmpfs, 15 jobs), every job but the
// namers idle.
constexpr std::size_t kBatches = 8;
constexpr std::size_t kLeastBatch = 128;

std::size_t jobsTheOpenFilesAllow() {
  const std::uint64_t room = openFileLimit() / 2;
  if (room <= kHeldAnyway + kHeldPerJob) return 1;
  return static_cast<std::size_t>(
      std::min<std::uint64_t>((room - kHeldAnyway) / kHeldPerJob, kMostJobs));
}

// The key file and the inputs, which no output may be, whatever names reach them.
std::shared_ptr<const ProtectedFiles> protectedFilesOf(const WarmedUpKeys& keys,
                                                       const InputFiles& inputs) {
  auto files = std::make_shared<ProtectedFiles>();
  for (const std::optional<FileIdentity>& input : inputs) {
    if (input) files->emplace(*input, "is one of the inputs, which no output replaces");
  }
  (*files)[keys.keyFile] = kIsTheKeyFile;
  return files;
}

void requireFolder(const std::string& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) {
    const int error = errno;
    failingAbout(folder, [error] { failWithErrno(error, FailureKind::PathNotFound); });
  }
  if (!S_ISDIR(status.st_mode)) throw Failure("not a folder").about(folder);
}

}  // namespace

int runManyFiles(CipherDirection direction, const BatchArguments& arguments, BatchHost& host,
                 const KeyCheck& requireKeys, const FileJob& job) {
  const std::size_t jobs = std::min(jobsOf(arguments), jobsTheOpenFilesAllow());
  const bool quiet = arguments.has("--quiet");
  const bool verbose = arguments.has("--verbose");
  if (quiet && verbose) throw UsageError{"--quiet and --verbose cannot be given together"};
  for (const std::string& name : arguments.positionals) {
    if (name == "-") throw UsageError{"standard input cannot be one of the files of --out-dir"};
  }
  const std::string& keyFile = arguments.value("--keys");
  const std::string& folder = arguments.value("--out-dir");
  // Read, accepted and warmed up once: every file starts from a copy of this state.
  const std::unique_ptr<WarmedUpKeys> loaded = loadWarmedUpKeys(keyFile);
  requireKeys(*loaded, keyFile);
  requireFolder(folder);

  // Before the first threads: an unnamed output waits for its name with its descriptor open
  // (within the limit: files/output_file.h), and each job reads and writes.
  reserveDescriptors(arguments.positionals.size() + kHeldAnyway + kHeldPerJob * jobs);
  const InputFiles inputFiles = identitiesOf(arguments.positionals);
  const std::vector<FileTask> tasks =
      planOutputs(arguments.positionals, inputFiles, folder, direction);
  // Drawn as the files ask for them, up to a bound (cipher/shared_draws.h).
  SharedDraws shared(loaded->keys, loaded->generator, direction == CipherDirection::Encrypt);
  ManyFileRun run{*loaded, keyFile, host.files, {}, &shared};
  run.rules.madeName = true;
  run.rules.replaceExisting = arguments.has("--overwrite");
  // Not one sync after each file: the outputs are named in a few batches while the jobs go on
  // (each after one sync of them all), and those left after the last file.
  run.rules.deferred = true;
  run.rules.deferredBatch = std::max(kLeastBatch, tasks.size() / kBatches);
  run.rules.protectedFiles = protectedFilesOf(*loaded, inputFiles);
  std::vector<FileOutcome> outcomes(tasks.size());
  std::vector<ThreadState> threads(std::min(jobs, tasks.size()));
  const bool showProgress = host.errIsTerminal && !quiet;
  ProgressLine progress(showProgress ? &host.err : nullptr, tasks.size());
  // Each thread writes its own outputs: they are synced only once, after the last, so writing
  // one is a copy into the file system's cache and a writer thread of its own would only add a
  // hand-over and a wake-up per file.
  runOnThreads(tasks.size(), jobs, [&](std::size_t index, std::size_t thread) {
    const FileTask& task = tasks[index];
    FileOutcome& outcome = outcomes[index];
    FinishedFile finished;
    if (task.refusal) {
      outcome.failure = *task.refusal;
    } else {
      outcome.failure = failureOf(task, [&] {
        finished = job(task, run, threads[thread]);
        writeOutput(*finished.output, finished.bytes);
      });
    }
    if (!outcome.failure) outcome.warning = std::move(finished.warning);
    progress.fileDone();
  });
  progress.clear();

  // The outputs not named in a batch take their names now, after one sync of them all.
  std::optional<std::string> folderFailure;
  if (!tasks.empty()) {
    std::map<std::string, std::size_t> byOutput;
    for (std::size_t i = 0; i < tasks.size(); ++i) byOutput.emplace(tasks[i].output, i);
    try {
      const auto failures =
          host.files.completeFolder(fs::path(tasks.front().output).parent_path().string());
      for (const auto& [output, failure] : failures) {
        const auto found = byOutput.find(output);
        if (found == byOutput.end()) continue;
        const FileTask& task = tasks[found->second];
        outcomes[found->second].failure =
            shownName(task.input) + ": " + failureLine(failure.about(task.output));
      }
    } catch (const Failure& failure) {
      folderFailure = failureLine(failure.about(folder));
    }
  }

  std::size_t failed = 0;
  for (const FileOutcome& outcome : outcomes) {
    if (outcome.failure) {
      ++failed;
      host.err << "morvathelin: " << *outcome.failure << '\n';
    } else if (outcome.warning) {
      host.err << "morvathelin: warning: " << *outcome.warning << '\n';
    }
  }
  // Silent when all went well, as a Unix tool is; the counts stand for what a progress line that
  // has just been wiped showed, and sum up the failures above them.
  if (!quiet && (failed > 0 || verbose || showProgress)) {
    host.err << "morvathelin: " << groupedDigits(tasks.size() - failed) << " of "
             << countOf(tasks.size(), "file")
             << (direction == CipherDirection::Encrypt ? " encrypted, " : " decrypted, ")
             << groupedDigits(failed) << " failed\n";
  }
  // The files stand whole under their names, but a power cut could still take the names.
  if (folderFailure) host.err << "morvathelin: " << *folderFailure << '\n';
  host.err.flush();
  return failed == 0 && !folderFailure ? 0 : 1;
}

}  // namespace morv

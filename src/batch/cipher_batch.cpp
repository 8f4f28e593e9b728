#include "batch/cipher_batch.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <thread>
#include <utility>

#include "batch/batch_arguments.h"
#include "batch/batch_io.h"
#include "batch/many_files.h"
#include "cipher/block_engine.h"
#include "cipher/encrypted_file.h"
#include "cipher/encrypted_file_info.h"
#include "cipher/file_cipher.h"
#include "common/byte_sink.h"
#include "common/failure.h"
#include "common/wipe.h"
#include "host/drives.h"
#include "host/output_file.h"
#include "host/posix_file.h"
#include "host/process_limits.h"
#include "host/system_random.h"
#include "text/shown_name.h"

namespace morv {

namespace {

namespace fs = std::filesystem;

// More threads than this would be mostly waiting, each holding its own copy of the keys' tables.
constexpr std::size_t kMostJobs = 1024;

// The answers of an encryption, the same for every file of a run.
struct EncryptAnswers {
  std::string message;
  bool pad = false;
};

EncryptAnswers encryptAnswersOf(const BatchArguments& arguments) {
  EncryptAnswers answers;
  answers.message = arguments.value("--message");
  // The message is the line above the header; a line end in it would break the header's lines.
  if (answers.message.find_first_of("\r\n") != std::string::npos) {
    throw UsageError{"the message must be one line"};
  }
  if (answers.message.size() > kMessageMaxLength) answers.message.resize(kMessageMaxLength);
  answers.pad = arguments.has("--pad");
  return answers;
}

// Keys the engines cannot use are refused before any input is read.
void requireCipherKeys(const WarmedUpKeys& loaded, const std::string& keyFile) {
  if (const auto problem = cipherBlockSizeProblem(loaded.keys)) {
    throw Failure(*problem).about(keyFile);
  }
}

// Refuses, naming the input, a plaintext these keys cannot encrypt.
void requireEncryptable(std::string_view plaintext, const std::string& name, const KeySet& keys) {
  if (plaintext.size() > kPlaintextMaxBytes) {
    throw Failure("larger than 10,000 bytes, the most a plaintext may hold").about(name);
  }
  if (const auto problem = encryptProblem(plaintext, keys)) throw Failure(*problem).about(name);
}

struct EncryptedBytes {
  std::string file;
  std::int64_t flipValuesAboveOne = 0;
};

// The encrypted file of a plaintext that requireEncryptable let through, from the warmed-up
// state in `loaded`, which the run uses up.
EncryptedBytes encryptPlaintext(std::string plaintext, const EncryptAnswers& answers,
                                WarmedUpKeys& loaded, const std::string& keyFile,
                                const RandomDraw& draw) {
  const WipeOnExit wipePlaintext(plaintext);
  StringSink file;
  EncryptedFileWriter writer(file, loaded.keys);
  writer.writeHeader(answers.message);
  if (answers.pad) {
    std::string padded = withPadText(plaintext, draw);
    wipeString(plaintext);
    plaintext = std::move(padded);
  }
  NullCipherObserver silent;
  CipherRun run;
  try {
    // The file is built in memory, so what fails here is the generator under these keys.
    run = encryptText(plaintext, loaded.tools(), writer, silent, draw);
  } catch (const Failure& failure) {
    throw keyFailure(keyFile, loaded.keys, failure);
  }
  return {file.bytes(), run.flipValuesAboveOne};
}

std::string flipWarning(std::int64_t flipValuesAboveOne) {
  return std::to_string(flipValuesAboveOne) +
         " bits met a flip value above 1 (a fold of Y to M or more with these keys) and decrypt "
         "as 0";
}

struct DecryptStart {
  std::int64_t position = 0;
  std::optional<std::string> warning;  // naming the input
};

// Where the decryption of a file starts, or a Failure naming the input when the file is refused.
DecryptStart checkedDecryptStart(std::string_view file, const std::string& name, bool force,
                                 const KeySet& keys) {
  if (const auto problem = encryptedFileSizeProblem(file.size())) {
    throw Failure(*problem).about(name);
  }
  const HeaderCheck header = checkHeader(file);
  if (!header.valid() && !force) {
    throw Failure(
        "no valid header, so probably not an encrypted file of this program "
        "(--force decrypts it anyway)")
        .about(name);
  }
  DecryptStart start;
  start.position = scanStart(header, keys);
  if (const auto problem = decryptProblem(file, start.position, keys)) {
    throw Failure(*problem).about(name);
  }
  const EncryptedFileInfo info = inspectEncryptedFile(file);
  // The one wrong key the format lets a reader see: keys of the other form of body decrypt it to
  // noise without a word.
  if (header.valid() && !force) {
    if (keys.printable() && info.form == BodyForm::Binary) {
      throw Failure(
          "the body is binary, but these keys are for printable files (Printable "
          "Y): probably the wrong key file (--force decrypts it anyway)")
          .about(name);
    }
    if (!keys.printable() && info.form == BodyForm::Printable) {
      throw Failure(
          "the body is printable (hexadecimal digits), but these keys are for binary "
          "files (Printable N): probably the wrong key file (--force decrypts it "
          "anyway)")
          .about(name);
    }
  }
  // A file cut short still decrypts its complete blocks, and would pass for the whole plaintext.
  if (header.valid() && !info.endPresent) {
    if (!force) {
      throw Failure(
          "the end line is missing, so the file may be cut short (--force decrypts "
          "its complete blocks)")
          .about(name);
    }
    start.warning =
        shownName(name) + ": the end line is missing: only the complete blocks are decrypted";
  }
  return start;
}

// The decrypted bytes of a file that checkedDecryptStart let through, from the warmed-up state
// in `loaded`, which the run uses up.
std::string decryptChecked(std::string_view file, const DecryptStart& start, WarmedUpKeys& loaded,
                           const std::string& keyFile) {
  StringSink plaintext(file.size());
  NullCipherObserver silent;
  try {
    decryptFile(file, start.position, loaded.tools(), plaintext, silent);
  } catch (const Failure& failure) {
    throw keyFailure(keyFile, loaded.keys, failure);
  }
  return plaintext.take();
}

// The one-file forms.

int encryptOneFile(const BatchArguments& arguments, const EncryptAnswers& answers,
                   BatchHost& host) {
  const std::string& keyFile = arguments.value("--keys");
  const std::string& input = arguments.positionals[0];
  const std::string& output = arguments.positionals[1];
  const std::unique_ptr<WarmedUpKeys> loaded = loadWarmedUpKeys(keyFile);
  requireCipherKeys(*loaded, keyFile);
  InputFile plaintext = readBatchInput(input, host.files, host.in, kPlaintextMaxBytes + 1);
  const WipeOnExit wipePlaintext(plaintext.bytes);
  requireEncryptable(plaintext.bytes, inputName(input), loaded->keys);
  // Seeded at the first draw: most files need none (no pad, a last block the plaintext fills).
  std::optional<SystemRandom> random;
  const RandomDraw draw = [&random] {
    if (!random) random.emplace();
    return random->next();
  };
  const EncryptedBytes encrypted =
      encryptPlaintext(plaintext.bytes, answers, *loaded, keyFile, draw);
  writeBatchOutput(output, encrypted.file, host.out, host.files,
                   oneFileRules(arguments, *loaded, &plaintext));
  if (encrypted.flipValuesAboveOne > 0) {
    host.err << "morvathelin: warning: " << flipWarning(encrypted.flipValuesAboveOne) << '\n';
  }
  return 0;
}

int decryptOneFile(const BatchArguments& arguments, BatchHost& host) {
  const std::string& keyFile = arguments.value("--keys");
  const std::string& input = arguments.positionals[0];
  const std::string& output = arguments.positionals[1];
  const std::unique_ptr<WarmedUpKeys> loaded = loadWarmedUpKeys(keyFile);
  requireCipherKeys(*loaded, keyFile);
  const InputFile file = readBatchInput(input, host.files, host.in, kEncryptedFileMaxBytes + 1);
  const DecryptStart start =
      checkedDecryptStart(file.bytes, inputName(input), arguments.has("--force"), loaded->keys);
  std::string plaintext = decryptChecked(file.bytes, start, *loaded, keyFile);
  const WipeOnExit wipePlaintext(plaintext);
  writeBatchOutput(output, plaintext, host.out, host.files,
                   oneFileRules(arguments, *loaded, &file));
  if (start.warning) host.err << "morvathelin: warning: " << *start.warning << '\n';
  return 0;
}

// The many-file form.

// What one thread keeps for the files it takes: the state each file starts from afresh, and
// random draws of its own.
class ThreadState final {
 public:
  // The warmed-up state, as `warmed` holds it, for one file to use up.
  WarmedUpKeys& freshKeys(const WarmedUpKeys& warmed) {
    if (keys_) {
      *keys_ = warmed;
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
  Drives& files;
  OutputRules rules;  // of every output, but for the permissions of its input
};

// What one file of a many-file run comes to before it is written.
struct FinishedFile {
  std::unique_ptr<OutputFile> output;
  std::string bytes;
  std::optional<std::string> warning;
};

// One file of a many-file run, from its input to the bytes of its output, which it has created
// but not written. Throws a Failure naming the input.
using FileJob = std::function<FinishedFile(const FileTask&, const ManyFileRun&, ThreadState&)>;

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

InputFile readInput(const ManyFileRun& run, const FileTask& task, std::size_t maxBytes) {
  return run.files.readInput(task.input, maxBytes);
}

// The output of a file: everything that can be known before writing is checked here, but the
// file itself is not opened before it is written, so that the outputs waiting for the writers
// hold no descriptors.
std::unique_ptr<OutputFile> createOutput(const ManyFileRun& run, const FileTask& task,
                                         const InputFile& input) {
  OutputRules rules = run.rules;
  rules.newPermissions = input.permissions;
  return run.files.createOutput(task.output, rules);
}

void writeOutput(OutputFile& file, std::string_view bytes) {
  file.write(bytes);
  file.close();
}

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

// How many files may be on their way at once under the limit of open files: each holds its input
// while it is read and its output while it is written, besides what the process holds anyway;
// half the limit is left to the outputs that wait, written, for their names (host/output_file.h).
std::size_t jobsTheOpenFilesAllow() {
  constexpr std::uint64_t kHeldAnyway = 64;
  constexpr std::uint64_t kHeldPerJob = 2;
  const std::uint64_t room = openFileLimit() / 2;
  if (room <= kHeldAnyway + kHeldPerJob) return 1;
  return static_cast<std::size_t>(
      std::min<std::uint64_t>((room - kHeldAnyway) / kHeldPerJob, kMostJobs));
}

// The key file and the inputs, which no output may be, whatever names reach them.
std::shared_ptr<const ProtectedFiles> protectedFilesOf(const WarmedUpKeys& keys,
                                                       const std::vector<std::string>& inputs) {
  auto files = std::make_shared<ProtectedFiles>();
  for (const std::string& input : inputs) {
    struct stat status {};
    if (::stat(input.c_str(), &status) != 0) continue;
    files->emplace(FileIdentity{static_cast<unsigned long long>(status.st_dev),
                                static_cast<unsigned long long>(status.st_ino)},
                   "is one of the inputs, which no output replaces");
  }
  (*files)[keys.keyFile] = kIsTheKeyFile;
  return files;
}

void requireFolder(const std::string& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) {
    const int error = errno;
    try {
      failWithErrno(error, FailureKind::PathNotFound);
    } catch (const Failure& failure) {
      throw failure.about(folder);
    }
  }
  if (!S_ISDIR(status.st_mode)) throw Failure("not a folder").about(folder);
}

int runManyFiles(CipherDirection direction, const BatchArguments& arguments, BatchHost& host,
                 const FileJob& job) {
  const std::size_t jobs = std::min(jobsOf(arguments), jobsTheOpenFilesAllow());
  for (const std::string& name : arguments.positionals) {
    if (name == "-") throw UsageError{"standard input cannot be one of the files of --out-dir"};
  }
  const std::string& keyFile = arguments.value("--keys");
  const std::string& folder = arguments.value("--out-dir");
  // Read, accepted and warmed up once: every file starts from a copy of this state.
  const std::unique_ptr<WarmedUpKeys> loaded = loadWarmedUpKeys(keyFile);
  requireCipherKeys(*loaded, keyFile);
  requireFolder(folder);

  const std::vector<FileTask> tasks = planOutputs(arguments.positionals, folder, direction);
  ManyFileRun run{*loaded, keyFile, host.files, {}};
  run.rules.madeName = true;
  run.rules.replaceExisting = arguments.has("--overwrite");
  // One sync after the last file, not one after each.
  run.rules.deferred = true;
  run.rules.protectedFiles = protectedFilesOf(*loaded, arguments.positionals);
  std::vector<FileOutcome> outcomes(tasks.size());
  std::vector<ThreadState> threads(std::min(jobs, tasks.size()));
  ProgressLine progress(host.errIsTerminal ? &host.err : nullptr, tasks.size());
  {
    BackgroundWrites writes(threads.size());
    runOnThreads(tasks.size(), jobs, [&](std::size_t index, std::size_t thread) {
      const FileTask& task = tasks[index];
      FileOutcome& outcome = outcomes[index];
      FinishedFile finished;
      if (task.refusal) {
        outcome.failure = *task.refusal;
      } else {
        outcome.failure = failureOf(task, [&] { finished = job(task, run, threads[thread]); });
      }
      if (outcome.failure) {
        progress.fileDone();
        return;
      }
      outcome.warning = std::move(finished.warning);
      writes.hand([&task, &outcome, &progress,
                   output = std::shared_ptr<OutputFile>(std::move(finished.output)),
                   bytes = std::move(finished.bytes)]() mutable {
        outcome.failure = failureOf(task, [&] { writeOutput(*output, bytes); });
        wipeString(bytes);
        progress.fileDone();
      });
    });
  }
  progress.clear();

  // The outputs take their names only now, after one sync of them all.
  std::optional<std::string> folderFailure;
  if (!tasks.empty()) {
    std::map<std::string, std::size_t> byOutput;
    for (std::size_t i = 0; i < tasks.size(); ++i) byOutput.emplace(tasks[i].output, i);
    try {
      const auto failures =
          host.files.completeFolder(fs::path(tasks.front().output).parent_path().string());
      for (const auto& [output, text] : failures) {
        const auto found = byOutput.find(output);
        if (found == byOutput.end()) continue;
        const FileTask& task = tasks[found->second];
        outcomes[found->second].failure =
            shownName(task.input) + ": " + shownName(task.output) + ": " + text;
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
  host.err << "morvathelin: " << groupedDigits(tasks.size() - failed) << " of "
           << countOf(tasks.size(), "file")
           << (direction == CipherDirection::Encrypt ? " encrypted, " : " decrypted, ")
           << groupedDigits(failed) << " failed\n";
  // The files stand whole under their names, but a power cut could still take the names.
  if (folderFailure) host.err << "morvathelin: " << *folderFailure << '\n';
  host.err.flush();
  return failed == 0 && !folderFailure ? 0 : 1;
}

FinishedFile encryptFileOfMany(const EncryptAnswers& answers, const FileTask& task,
                               const ManyFileRun& run, ThreadState& thread) {
  InputFile plaintext = readInput(run, task, kPlaintextMaxBytes + 1);
  const WipeOnExit wipePlaintext(plaintext.bytes);
  requireEncryptable(plaintext.bytes, task.input, run.warmed.keys);
  FinishedFile finished;
  finished.output = createOutput(run, task, plaintext);
  WarmedUpKeys& keys = thread.freshKeys(run.warmed);
  const RandomDraw draw = thread.draw();
  EncryptedBytes encrypted = encryptPlaintext(plaintext.bytes, answers, keys, run.keyFile, draw);
  finished.bytes = std::move(encrypted.file);
  if (encrypted.flipValuesAboveOne > 0) {
    finished.warning = shownName(task.input) + ": " + flipWarning(encrypted.flipValuesAboveOne);
  }
  return finished;
}

FinishedFile decryptFileOfMany(bool force, const FileTask& task, const ManyFileRun& run,
                               ThreadState& thread) {
  const InputFile file = readInput(run, task, kEncryptedFileMaxBytes + 1);
  const DecryptStart start = checkedDecryptStart(file.bytes, task.input, force, run.warmed.keys);
  FinishedFile finished;
  finished.output = createOutput(run, task, file);
  WarmedUpKeys& keys = thread.freshKeys(run.warmed);
  finished.bytes = decryptChecked(file.bytes, start, keys, run.keyFile);
  finished.warning = start.warning;
  return finished;
}

}  // namespace

int RunEncryptSubcommand(const BatchArguments& arguments, BatchHost& host) {
  if (!arguments.has("--out-dir"))
    return encryptOneFile(arguments, encryptAnswersOf(arguments), host);
  const EncryptAnswers answers = encryptAnswersOf(arguments);
  return runManyFiles(
      CipherDirection::Encrypt, arguments, host,
      [&answers](const FileTask& task, const ManyFileRun& run, ThreadState& thread) {
        return encryptFileOfMany(answers, task, run, thread);
      });
}

int RunDecryptSubcommand(const BatchArguments& arguments, BatchHost& host) {
  if (!arguments.has("--out-dir")) return decryptOneFile(arguments, host);
  const bool force = arguments.has("--force");
  return runManyFiles(CipherDirection::Decrypt, arguments, host,
                      [force](const FileTask& task, const ManyFileRun& run, ThreadState& thread) {
                        return decryptFileOfMany(force, task, run, thread);
                      });
}

}  // namespace morv

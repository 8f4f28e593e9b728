#include "batch/cipher_batch.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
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
#include "cipher/file_cipher.h"
#include "common/byte_sink.h"
#include "common/failure.h"
#include "host/drives.h"
#include "host/posix_file.h"
#include "host/system_random.h"

namespace morv {

namespace {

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
    throw Failure(keyFile + ": " + *problem);
  }
}

// Refuses, naming the input, a plaintext these keys cannot encrypt.
void requireEncryptable(std::string_view plaintext, const std::string& name, const KeySet& keys) {
  if (plaintext.size() > kPlaintextMaxBytes) {
    throw Failure(name + ": larger than 10,000 bytes, the most a plaintext may hold");
  }
  if (const auto problem = encryptProblem(plaintext, keys)) throw Failure(name + ": " + *problem);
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
  StringSink file;
  EncryptedFileWriter writer(file, loaded.keys);
  writer.writeHeader(answers.message);
  if (answers.pad) plaintext = withPadText(plaintext, draw);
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

// Where the decryption of a file starts, or a Failure naming the input when the file is refused.
std::int64_t checkedDecryptStart(std::string_view file, const std::string& name, bool force,
                                 const KeySet& keys) {
  if (const auto problem = encryptedFileSizeProblem(file.size())) {
    throw Failure(name + ": " + *problem);
  }
  const HeaderCheck header = checkHeader(file);
  if (!header.valid() && !force) {
    throw Failure(name +
                  ": no valid header, so probably not an encrypted file of this program "
                  "(--force decrypts it anyway)");
  }
  const std::int64_t start = scanStart(header, keys);
  if (const auto problem = decryptProblem(file, start, keys)) throw Failure(name + ": " + *problem);
  return start;
}

// The decrypted bytes of a file that checkedDecryptStart let through, from the warmed-up state
// in `loaded`, which the run uses up.
std::string decryptChecked(std::string_view file, std::int64_t start, WarmedUpKeys& loaded,
                           const std::string& keyFile) {
  StringSink plaintext;
  NullCipherObserver silent;
  try {
    decryptFile(file, start, loaded.tools(), plaintext, silent);
  } catch (const Failure& failure) {
    throw keyFailure(keyFile, loaded.keys, failure);
  }
  return plaintext.bytes();
}

// The one-file forms.

int encryptOneFile(const BatchArguments& arguments, const EncryptAnswers& answers,
                   BatchHost& host) {
  const std::string& keyFile = arguments.value("--keys");
  const std::string& input = arguments.positionals[0];
  const std::string& output = arguments.positionals[1];
  const std::unique_ptr<WarmedUpKeys> loaded = loadWarmedUpKeys(keyFile);
  requireCipherKeys(*loaded, keyFile);
  std::string plaintext = readBatchInput(input, host.in, kPlaintextMaxBytes + 1);
  requireEncryptable(plaintext, inputName(input), loaded->keys);
  SystemRandom random;
  const RandomDraw draw = [&random] { return random.next(); };
  const EncryptedBytes encrypted =
      encryptPlaintext(std::move(plaintext), answers, *loaded, keyFile, draw);
  writeBatchOutput(output, encrypted.file, host.out);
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
  const std::string file = readBatchInput(input, host.in, kEncryptedFileMaxBytes + 1);
  const std::int64_t start =
      checkedDecryptStart(file, inputName(input), arguments.has("--force"), loaded->keys);
  writeBatchOutput(output, decryptChecked(file, start, *loaded, keyFile), host.out);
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

// Calls `step`, naming the input in front of what a Failure of it says.
template <typename Step>
auto namingInput(const FileTask& task, Step&& step) {
  try {
    return step();
  } catch (const Failure& failure) {
    throw Failure(task.input + ": " + failure.what());
  }
}

// Calls `step`; returns the line of its failure, if it throws.
template <typename Step>
std::optional<std::string> failureOf(const FileTask& task, Step&& step) noexcept {
  try {
    step();
    return std::nullopt;
  } catch (const Failure& failure) {
    return failure.what();
  } catch (const std::exception& failure) {
    return task.input + ": " + failure.what();
  } catch (...) {
    return task.input + ": unexpected failure";
  }
}

std::string readInput(const ManyFileRun& run, const FileTask& task, std::size_t maxBytes) {
  return namingInput(task, [&] { return run.files.readFile(task.input, maxBytes); });
}

std::unique_ptr<OutputFile> createOutput(const ManyFileRun& run, const FileTask& task) {
  return namingInput(task, [&] {
    try {
      return run.files.createFile(task.output, FileAccess::Shared);
    } catch (const Failure& failure) {
      throw Failure(task.output + ": " + failure.what());
    }
  });
}

void writeOutput(OutputFile& file, std::string_view bytes, const FileTask& task) {
  namingInput(task, [&] {
    try {
      file.write(bytes);
      file.close();
    } catch (const Failure& failure) {
      throw Failure(task.output + ": " + failure.what());
    }
  });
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

void requireFolder(const std::string& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) {
    const int error = errno;
    try {
      failWithErrno(error, kPathNotFound);
    } catch (const Failure& failure) {
      throw Failure(folder + ": " + failure.what());
    }
  }
  if (!S_ISDIR(status.st_mode)) throw Failure(folder + ": not a folder");
}

int runManyFiles(CipherDirection direction, const BatchArguments& arguments, BatchHost& host,
                 const FileJob& job) {
  const std::size_t jobs = jobsOf(arguments);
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
  const ManyFileRun run{*loaded, keyFile,
                        arguments.has("--overwrite") ? host.replacingFiles : host.keepingFiles};
  std::vector<FileOutcome> outcomes(tasks.size());
  std::vector<ThreadState> threads(std::min(jobs, tasks.size()));
  ProgressLine progress(host.errIsTerminal ? &host.err : nullptr, tasks.size());
  {
    BackgroundWrites writes(threads.size());
    runOnThreads(tasks.size(), jobs, [&](std::size_t index, std::size_t thread) {
      const FileTask& task = tasks[index];
      FileOutcome& outcome = outcomes[index];
      FinishedFile finished;
      outcome.failure = failureOf(task, [&] {
        if (task.refusal) throw Failure(*task.refusal);
        finished = job(task, run, threads[thread]);
      });
      if (outcome.failure) {
        progress.fileDone();
        return;
      }
      outcome.warning = std::move(finished.warning);
      writes.hand([&task, &outcome, &progress,
                   output = std::shared_ptr<OutputFile>(std::move(finished.output)),
                   bytes = std::move(finished.bytes)] {
        outcome.failure = failureOf(task, [&] { writeOutput(*output, bytes, task); });
        progress.fileDone();
      });
    });
  }
  progress.clear();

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
           << (direction == CipherDirection::Encrypt ? " encrypted, " : " decrypted, ") << failed
           << " failed\n";
  host.err.flush();
  return failed == 0 ? 0 : 1;
}

FinishedFile encryptFileOfMany(const EncryptAnswers& answers, const FileTask& task,
                               const ManyFileRun& run, ThreadState& thread) {
  std::string plaintext = readInput(run, task, kPlaintextMaxBytes + 1);
  requireEncryptable(plaintext, task.input, run.warmed.keys);
  FinishedFile finished;
  finished.output = createOutput(run, task);
  WarmedUpKeys& keys = thread.freshKeys(run.warmed);
  const RandomDraw draw = thread.draw();
  EncryptedBytes encrypted = namingInput(task, [&] {
    return encryptPlaintext(std::move(plaintext), answers, keys, run.keyFile, draw);
  });
  finished.bytes = std::move(encrypted.file);
  if (encrypted.flipValuesAboveOne > 0) {
    finished.warning = task.input + ": " + flipWarning(encrypted.flipValuesAboveOne);
  }
  return finished;
}

FinishedFile decryptFileOfMany(bool force, const FileTask& task, const ManyFileRun& run,
                               ThreadState& thread) {
  const std::string file = readInput(run, task, kEncryptedFileMaxBytes + 1);
  const std::int64_t start = checkedDecryptStart(file, task.input, force, run.warmed.keys);
  FinishedFile finished;
  finished.output = createOutput(run, task);
  WarmedUpKeys& keys = thread.freshKeys(run.warmed);
  finished.bytes =
      namingInput(task, [&] { return decryptChecked(file, start, keys, run.keyFile); });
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

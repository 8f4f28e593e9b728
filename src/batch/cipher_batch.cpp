#include "batch/cipher_batch.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/batch_arguments.h"
#include "batch/batch_io.h"
#include "batch/batch_messages.h"
#include "batch/many_file_plan.h"
#include "batch/many_file_run.h"
#include "batch/warmed_up_keys.h"
#include "cipher/block_engine.h"
#include "cipher/encrypted_file.h"
#include "cipher/encrypted_file_info.h"
#include "cipher/file_cipher.h"
#include "cipher/shared_draws.h"
#include "common/byte_sink.h"
#include "common/failure.h"
#include "common/secret_text.h"
#include "common/utf8.h"
#include "display/cp437.h"
#include "host/system_random.h"
#include "text/report_numbers.h"
#include "text/shown_name.h"

namespace morv {

namespace {

// The answers of an encryption, the same for every file of a run.
struct EncryptAnswers {
  std::string message;  // code page bytes, as the file holds them
  bool pad = false;
  bool force = false;  // a file that loses bits is written all the same, with a warning
  std::vector<std::string> warnings;  // of the message, told once for the run
};

// A character as a message names it: itself and its code point ("— (U+2014)"), or the code point
// alone for one that must not reach a terminal as it is.
std::string characterNamed(char32_t character) {
  char codePoint[16];
  std::snprintf(codePoint, sizeof codePoint, "U+%04X", static_cast<unsigned>(character));
  if (character < 0x20 || unsafeToShow(character)) return codePoint;
  return utf8Of(character) + " (" + codePoint + ")";
}

// "a", "a or b", "a, b or c".
std::string listed(const std::vector<std::string>& items, std::string_view last) {
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) list += i + 1 == items.size() ? " " + std::string(last) + " " : ", ";
    list += items[i];
  }
  return list;
}

// The message line is code page text, as the menu's message entry types it; the argument is
// UTF-8, whatever the locale. It is converted character by character and cut to the line's
// length; a character the code page lacks as text (a control code included) or a byte that is not
// UTF-8 is refused, since it would come back from the file as another, unless --force writes '?'
// for it.
std::string messageLineOf(const BatchArguments& arguments, std::vector<std::string>& warnings) {
  const std::string& given = arguments.value("--message");
  // The message is the line above the header; a line end in it would break the header's lines.
  if (given.find_first_of("\r\n") != std::string::npos) {
    throw UsageError{"the message must be one line"};
  }
  const Cp437Text line = utf8ToCp437(given, kMessageMaxLength);
  const bool force = arguments.has("--force");
  if (!line.unmatched.empty()) {
    std::vector<std::string> named;
    for (const char32_t character : line.unmatched) named.push_back(characterNamed(character));
    const std::string lacks =
        "the message line is code page 437 text, which has no " + listed(named, "or");
    if (!force) {
      throw UsageError{lacks + " (--force writes '?' in " + (named.size() == 1 ? "its" : "their") +
                       " place)"};
    }
    warnings.push_back(lacks + ": written as '?'");
  }
  if (line.strayBytes > 0) {
    const std::string stray = "the message is not UTF-8: " + countOf(line.strayBytes, "byte") +
                              (line.strayBytes == 1 ? " is" : " are") +
                              " not part of a UTF-8 character";
    if (!force) throw UsageError{stray + " (--force writes '?' for each)"};
    warnings.push_back(stray + ": written as '?'");
  }
  if (line.characters > kMessageMaxLength) {
    warnings.push_back("the message is cut to its first " + std::to_string(kMessageMaxLength) +
                       " characters, the most its line holds (it has " +
                       groupedDigits(line.characters) + ")");
  }
  return line.bytes;
}

EncryptAnswers encryptAnswersOf(const BatchArguments& arguments) {
  EncryptAnswers answers;
  answers.message = messageLineOf(arguments, answers.warnings);
  answers.pad = arguments.has("--pad");
  answers.force = arguments.has("--force");
  return answers;
}

// Keys the engines cannot use are refused before any input is read.
void requireCipherKeys(const WarmedUpKeys& loaded, const std::string& keyFile) {
  if (const auto problem = cipherBlockSizeProblem(loaded.keys)) throw problem->about(keyFile);
}

// Refuses, naming the input, a plaintext these keys cannot encrypt.
void requireEncryptable(std::string_view plaintext, const std::string& name, const KeySet& keys) {
  if (plaintext.size() > kPlaintextMaxBytes) {
    throw Failure("larger than 10,000 bytes, the most a plaintext may hold").about(name);
  }
  if (const auto problem = encryptProblem(plaintext, keys)) throw problem->about(name);
}

struct EncryptedBytes {
  SecretText file;
  std::int64_t flipValuesAboveOne = 0;
  std::int64_t bits = 0;  // enciphered, in all blocks
};

// The encrypted file of a plaintext that requireEncryptable let through, from the warmed-up
// state in `loaded`, which the run uses up, or from the steps of a many-file run drawn once.
EncryptedBytes encryptPlaintext(std::string_view plaintext, const EncryptAnswers& answers,
                                WarmedUpKeys& loaded, const std::string& keyFile,
                                const RandomDraw& draw, SharedDraws* shared = nullptr) {
  StringSink file;
  EncryptedFileWriter writer(file, loaded.keys);
  writer.writeHeader(answers.message);
  SecretText padded;
  if (answers.pad) padded = withPadText(plaintext, draw);
  NullCipherObserver silent;
  CipherRun run;
  try {
    // The file is built in memory, so what fails here is the generator under these keys.
    CipherTools tools = loaded.tools();
    tools.shared = shared;
    run = encryptText(answers.pad ? padded.view() : plaintext, tools, writer, silent, draw);
  } catch (const Failure& failure) {
    throw keyFailure(keyFile, failure);
  }
  return {file.take(), run.flipValuesAboveOne,
          run.blocks * static_cast<std::int64_t>(loaded.keys.BitsPerBlock)};
}

// The bits of an encryption that a flip value above 1 set to 0, which no decryption gives back.
// Without --force the file is refused (a Failure naming the input), since an encryption that
// loses bits would pass for one that keeps them; with it, the warning to give.
std::optional<std::string> bitsLost(const EncryptedBytes& encrypted, const std::string& input,
                                    bool force) {
  if (encrypted.flipValuesAboveOne == 0) return std::nullopt;
  const std::string counts =
      groupedDigits(static_cast<std::uint64_t>(encrypted.flipValuesAboveOne)) + " of " +
      groupedDigits(static_cast<std::uint64_t>(encrypted.bits)) + " bits ";
  const std::string why = " a flip value above 1 (a fold of Y to M or more with these keys)";
  if (!force) {
    throw Failure(counts + "would meet" + why + " and decrypt as 0 (--force encrypts it anyway)")
        .about(input);
  }
  return shownName(input) + ": " + counts + "met" + why + " and decrypt as 0";
}

struct DecryptStart {
  std::int64_t position = 0;
  std::optional<std::string> warning;  // naming the input
};

// Where the decryption of a file starts, or a Failure naming the input when the file is refused.
DecryptStart checkedDecryptStart(std::string_view file, const std::string& name, bool force,
                                 const KeySet& keys) {
  if (const auto problem = encryptedFileSizeProblem(file.size())) throw problem->about(name);
  const HeaderCheck header = checkHeader(file);
  if (!header.valid() && !force) {
    throw Failure(
        "no valid header, so probably not an encrypted file of this program "
        "(--force decrypts it anyway)")
        .about(name);
  }
  DecryptStart start;
  start.position = scanStart(header, keys);
  if (const auto problem = decryptProblem(file, start.position, keys)) throw problem->about(name);
  const EncryptedFileInfo info = inspectEncryptedFile(file);
  // Wrong keys the format lets a reader see: keys of the other form of body decrypt it to noise
  // without a word.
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
    // Nor do keys whose blocks cannot make the body: they would decrypt it to noise, or to
    // nothing, without a word.
    if (const auto problem = wrongKeysProblem(file, keys)) {
      throw problem->retold(std::string(problem->what()) + " (--force decrypts it anyway)")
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
// in `loaded`, which the run uses up, or from the steps of a many-file run drawn once.
SecretText decryptChecked(std::string_view file, const DecryptStart& start, WarmedUpKeys& loaded,
                          const std::string& keyFile, SharedDraws* shared = nullptr) {
  StringSink plaintext(file.size());
  NullCipherObserver silent;
  try {
    CipherTools tools = loaded.tools();
    tools.shared = shared;
    decryptFile(file, start.position, tools, plaintext, silent);
  } catch (const Failure& failure) {
    throw keyFailure(keyFile, failure);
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
  // Told before the plaintext is read, which may be typed at the same terminal.
  if (!loaded->keys.printable() && !arguments.has("--force") && writesToTerminal(output, host)) {
    throw binaryOnTerminal(true);
  }
  const InputFile plaintext = readBatchInput(input, host, kPlaintextMaxBytes + 1);
  requireEncryptable(plaintext.bytes, inputName(input), loaded->keys);
  // Seeded at the first draw: most files need none (no pad, a last block the plaintext fills).
  std::optional<SystemRandom> random;
  const RandomDraw draw = [&random] {
    if (!random) random.emplace();
    return random->next();
  };
  const EncryptedBytes encrypted =
      encryptPlaintext(plaintext.bytes, answers, *loaded, keyFile, draw);
  const std::optional<std::string> warning = bitsLost(encrypted, inputName(input), answers.force);
  writeBatchOutput(output, encrypted.file, host, oneFileRules(arguments, *loaded, &plaintext));
  if (warning) host.err << "morvathelin: warning: " << *warning << '\n';
  return 0;
}

int decryptOneFile(const BatchArguments& arguments, BatchHost& host) {
  const std::string& keyFile = arguments.value("--keys");
  const std::string& input = arguments.positionals[0];
  const std::string& output = arguments.positionals[1];
  const std::unique_ptr<WarmedUpKeys> loaded = loadWarmedUpKeys(keyFile);
  requireCipherKeys(*loaded, keyFile);
  const InputFile file = readBatchInput(input, host, kEncryptedFileMaxBytes + 1);
  const DecryptStart start =
      checkedDecryptStart(file.bytes, inputName(input), arguments.has("--force"), loaded->keys);
  const SecretText plaintext = decryptChecked(file.bytes, start, *loaded, keyFile);
  OutputRules rules = oneFileRules(arguments, *loaded, &file);
  rules.newPermissions = decryptedPermissions(file);
  writeBatchOutput(output, plaintext, host, rules);
  if (start.warning) host.err << "morvathelin: warning: " << *start.warning << '\n';
  return 0;
}

// The many-file form.

FinishedFile encryptFileOfMany(const EncryptAnswers& answers, const FileTask& task,
                               const ManyFileRun& run, ThreadState& thread) {
  const InputFile plaintext = readInput(run, task, kPlaintextMaxBytes + 1);
  requireEncryptable(plaintext.bytes, task.input, run.warmed.keys);
  FinishedFile finished;
  finished.output = createOutput(run, task, plaintext.permissions);
  WarmedUpKeys& keys = thread.freshKeys(run.warmed);
  const RandomDraw draw = thread.draw();
  EncryptedBytes encrypted =
      encryptPlaintext(plaintext.bytes, answers, keys, run.keyFile, draw, run.shared);
  finished.warning = bitsLost(encrypted, task.input, answers.force);
  finished.bytes = std::move(encrypted.file);
  return finished;
}

FinishedFile decryptFileOfMany(bool force, const FileTask& task, const ManyFileRun& run,
                               ThreadState& thread) {
  const InputFile file = readInput(run, task, kEncryptedFileMaxBytes + 1);
  const DecryptStart start = checkedDecryptStart(file.bytes, task.input, force, run.warmed.keys);
  FinishedFile finished;
  finished.output = createOutput(run, task, decryptedPermissions(file));
  WarmedUpKeys& keys = thread.freshKeys(run.warmed);
  finished.bytes = decryptChecked(file.bytes, start, keys, run.keyFile, run.shared);
  finished.warning = start.warning;
  return finished;
}

}  // namespace

int RunEncryptSubcommand(const BatchArguments& arguments, BatchHost& host) {
  const EncryptAnswers answers = encryptAnswersOf(arguments);
  for (const std::string& warning : answers.warnings) {
    host.err << "morvathelin: warning: " << warning << '\n';
  }
  if (!arguments.has("--out-dir")) return encryptOneFile(arguments, answers, host);
  return runManyFiles(
      CipherDirection::Encrypt, arguments, host, requireCipherKeys,
      [&answers](const FileTask& task, const ManyFileRun& run, ThreadState& thread) {
        return encryptFileOfMany(answers, task, run, thread);
      });
}

int RunDecryptSubcommand(const BatchArguments& arguments, BatchHost& host) {
  if (!arguments.has("--out-dir")) return decryptOneFile(arguments, host);
  const bool force = arguments.has("--force");
  return runManyFiles(CipherDirection::Decrypt, arguments, host, requireCipherKeys,
                      [force](const FileTask& task, const ManyFileRun& run, ThreadState& thread) {
                        return decryptFileOfMany(force, task, run, thread);
                      });
}

}  // namespace morv

#include "batch/batch_io.h"

#include <sys/stat.h>

#include <istream>
#include <ostream>
#include <type_traits>

#include "common/failure.h"
#include "common/wipe.h"
#include "files/output_file.h"
#include "files/posix_file.h"
#include "files/standard_streams.h"
#include "generator/warm_up.h"
#include "keys/key_file.h"
#include "text/number_text.h"
#include "text/shown_name.h"

namespace morv {

namespace {

constexpr std::string_view kStandardStream = "-";

constexpr const char* kStandardInputName = "standard input";
constexpr const char* kStandardOutputName = "standard output";

// Fails for a standard stream that could not be read or written: in the system's words where
// the stream kept them ("standard output: Broken pipe"), else in `words` (a caller's stream).
[[noreturn]] void failStandardStream(const std::ios& stream, const char* name, const char* words) {
  const int error = streamError(stream);
  if (error == 0) throw Failure(FailureKind::FileError, words).about(name);
  try {
    failWithErrno(error, FailureKind::FileNotFound);
  } catch (const Failure& failure) {
    throw failure.about(name);
  }
}

// Runs one step of the loading; a failure names the key file and what `cause` says of it.
template <typename Step, typename Cause>
void loadingStep(const std::string& keyFile, Step&& step, Cause&& cause) {
  try {
    step();
  } catch (const Failure& failure) {
    throw failure.retold(cause(failure)).about(keyFile);
  }
}

}  // namespace

std::string keyFailureText(const Failure& failure) {
  return "generator keys M, O, R, B, D, X, Y and Z: " + std::string(failure.what());
}

Failure keyFailure(const std::string& keyFile, const Failure& failure) {
  return failure.retold(keyFailureText(failure)).about(keyFile);
}

std::string failureLine(const Failure& failure) {
  if (failure.path().empty()) return failure.unixText();
  return shownName(failure.path()) + ": " + failure.unixText();
}

std::unique_ptr<WarmedUpKeys> loadWarmedUpKeys(const std::string& keyFile) {
  auto loaded = std::make_unique<WarmedUpKeys>();
  KeySet& keys = loaded->keys;
  // Reading the file and its items: the failure names what is wrong with them, in the system's
  // words where the system failed. A pipe is read as well, so that keys can come from a program
  // (<(...)) without being stored in a file.
  failingAbout(keyFile, [&] {
    InputFile file = readAnyFile(keyFile, kKeyFileReadBytes);
    const WipeOnExit wipeKeyText(file.bytes);
    loaded->keyFile = file.identity;
    keys = parseLaidOutKeyFile(file.bytes).keys;
  });
  // The menu takes such keys as the file gives them; here they are refused before any step.
  if (const auto problem = modulusProblem(keys.M)) {
    throw problem->retold(keyNamed("M") + " " + problem->what()).about(keyFile);
  }
  // The menu shows these failures without naming the key; here each names the key it came from,
  // and the value where it is no secret.
  loadingStep(
      keyFile, [&] { loaded->accept(); },
      [&](const Failure& failure) {
        return keyNamed("Block Size", numberTextBare(keys.BlockSize)) + ": " + failure.what();
      });
  loadingStep(
      keyFile, [&] { warmUpCount(keys); },
      [&](const Failure& failure) {
        return keyNamed("Begin") +
               ": the warm-up of Begin + 31 steps does not fit 16 bits: " + failure.what();
      });
  loadingStep(
      keyFile, [&] { loaded->warmUp(); },
      [&](const Failure& failure) { return keyFailureText(failure); });
  return loaded;
}

std::string countOf(std::size_t count, std::string_view noun) {
  return groupedDigits(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

std::string inputName(const std::string& name) {
  return name == kStandardStream ? kStandardInputName : name;
}

WarmedUpKeys::~WarmedUpKeys() {
  // The keys and every state derived from them.
  for (double* value : {&keys.M, &keys.O, &keys.R, &keys.B, &keys.D, &keys.X, &keys.Y, &keys.Z,
                        &keys.Begin, &keys.BlockSize, &keys.BitsPerBlock}) {
    wipeBytes(value, sizeof *value);
  }
  static_assert(std::is_trivially_copyable_v<ChaosGenerator>);
  wipeBytes(&generator, sizeof generator);
}

InputFile readBatchInput(const std::string& name, BatchHost& host, std::size_t maxBytes) {
  if (name != kStandardStream) return host.files.readInput(name, maxBytes);
  std::istream& in = host.in;
  std::string bytes(maxBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(maxBytes));
  if (in.bad()) {
    // What came before the failure may be part of a plaintext.
    wipeString(bytes);
    failStandardStream(in, kStandardInputName, "read error");
  }
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  struct stat status {};
  if (host.inDescriptor < 0 || ::fstat(host.inDescriptor, &status) != 0) {
    InputFile input;
    input.bytes = std::move(bytes);
    return input;
  }
  return inputOf(status, std::move(bytes));
}

unsigned decryptedPermissions(const InputFile& input) {
  return input.regularFile ? input.permissions : 0600;
}

OutputRules oneFileRules(const BatchArguments& arguments, const WarmedUpKeys& keys,
                         const InputFile* input) {
  OutputRules rules;
  rules.replaceExisting = arguments.has("--overwrite");
  if (input != nullptr) rules.newPermissions = input->permissions;
  auto protectedFiles = std::make_shared<ProtectedFiles>();
  if (input != nullptr && input->regularFile && !rules.replaceExisting) {
    protectedFiles->emplace(input->identity, kIsTheInput);
  }
  (*protectedFiles)[keys.keyFile] = kIsTheKeyFile;
  rules.protectedFiles = std::move(protectedFiles);
  return rules;
}

bool writesToTerminal(const std::string& name, const BatchHost& host) {
  return name == kStandardStream && host.outIsTerminal;
}

Failure binaryOnTerminal(bool forcible) {
  std::string text =
      "refusing to write binary data to a terminal; give an output file or a redirection";
  if (forcible) text += " (--force writes it anyway)";
  return Failure(text);
}

void flushStandardOutput(std::ostream& out) {
  out.flush();
  if (!out) failStandardStream(out, kStandardOutputName, "write error");
}

void prepareStandardOutput(BatchHost& host, const OutputRules& rules) {
  if (host.outDescriptor < 0) return;
  try {
    prepareDescriptorOutput(host.outDescriptor, rules);
  } catch (const Failure& failure) {
    // The system's words follow a name; the program's own, such as "is the key file", are told
    // of it.
    if (failure.systemError() != 0) throw failure.about(kStandardOutputName);
    throw failure.retold(std::string(kStandardOutputName) + " " + failure.what());
  }
}

void writeBatchOutput(const std::string& name, std::string_view bytes, BatchHost& host,
                      const OutputRules& rules) {
  if (name == kStandardStream) {
    prepareStandardOutput(host, rules);
    host.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    flushStandardOutput(host.out);
    return;
  }
  const std::unique_ptr<OutputFile> file = host.files.createOutput(name, rules);
  file->write(bytes);
  file->close();
}

}  // namespace morv

/*
 * Moves bytes between the subcommands and their inputs and outputs, taking "-" for a standard
 * stream and handing other names to host.files. A one-file encryption or decryption reads its
 * input here, builds the output rules from the resulting InputFile, then writes by those rules, so
 * the identity found at reading decides what the output may replace. Standard output is held to
 * the rules before the first byte and flushed after the last. Stream errors become Failures that
 * carry the stream's name.
 */
#include "batch/batch_io.h"

#include <sys/stat.h>

#include "common/failure.h"
#include "common/secret_text.h"
#include "files/output_file.h"
#include "files/posix_file.h"

namespace morv {

namespace {

constexpr std::string_view kStandardStream = "-";

constexpr const char* kStandardInputName = "standard input";
constexpr const char* kStandardOutputName = "standard output";

// Fails for a standard stream that could not be read or written: in the system's words where
// the channel kept them (`error`: "standard output: Broken pipe"), else in `words` (a caller's
// channel).
[[noreturn]] void failStandardStream(int error, const char* name, const char* words) {
  if (error == 0) throw Failure(FailureKind::FileError, words).about(name);
  try {
    // Throws by errno alone, so the failure is caught just to add the stream's name.
    failWithErrno(error, FailureKind::FileNotFound);
  } catch (const Failure& failure) {
    throw failure.about(name);
  }
}

}  // namespace

std::string inputName(const std::string& name) {
  return name == kStandardStream ? kStandardInputName : name;
}

InputFile readBatchInput(const std::string& name, BatchHost& host, std::size_t maxBytes) {
  if (name != kStandardStream) return host.files.readInput(name, maxBytes);
  TextInput& in = host.in;
  SecretText bytes;
  // Room for maxBytes is made up front and cut to what arrived. Callers pass one more than their
  // limit, so an overlong input shows by its size.
  bytes.resize(maxBytes);
  const std::size_t got = in.read(bytes.data(), maxBytes);
  if (in.bad()) failStandardStream(in.error(), kStandardInputName, "read error");
  bytes.resize(got);
  struct stat status {};
  // With no descriptor or a failed fstat, only the bytes are set and the other fields keep their
  // defaults.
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
    // Entered before the key file: if the input is the key file, the assignment below overwrites
    // these words, and --overwrite cannot lift that entry.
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

void flushStandardOutput(TextOutput& out) {
  // Buffered bytes may fail only here, so a result is not known to be written until this returns.
  if (!out.flush()) failStandardStream(out.error(), kStandardOutputName, "write error");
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
    host.out.write(bytes);
    flushStandardOutput(host.out);
    return;
  }
  const std::unique_ptr<OutputFile> file = host.files.createOutput(name, rules);
  file->write(bytes);
  file->close();
}

}  // namespace morv

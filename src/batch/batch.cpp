#include "batch/batch.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>

#include "batch/batch_arguments.h"
#include "batch/batch_io.h"
#include "batch/plot_batch.h"
#include "batch/stream_batch.h"
#include "cipher/block_engine.h"
#include "cipher/encrypted_file.h"
#include "cipher/file_cipher.h"
#include "common/byte_sink.h"
#include "common/failure.h"
#include "generator/negative_check.h"
#include "host/system_random.h"
#include "text/number_text.h"

namespace morv {

const char* const kBatchUsage =
    "Usage: morvathelin encrypt --keys KEYFILE [--message TEXT] [--pad] INPUT OUTPUT\n"
    "       morvathelin decrypt --keys KEYFILE [--force] INPUT OUTPUT\n"
    "       morvathelin check --keys KEYFILE --iterations N\n"
    "       morvathelin plot --keys KEYFILE --section 1|2|3 --values V OUTPUT.png\n"
    "       morvathelin stream --keys KEYFILE --count G [--integers N] [--paginate] OUTPUT\n"
    "\n"
    "Each subcommand loads and accepts the key file (a path of this machine) and warms the\n"
    "generator up as the menu does. INPUT and OUTPUT may be - for standard input or output;\n"
    "an output file is replaced only when the run succeeds.\n"
    "\n"
    "  encrypt  writes the encrypted file the menu writes for the same answers: the message\n"
    "           line (cut to 78 characters) in clear at its top, and with --pad the random\n"
    "           pad text around the plaintext (at most 10,000 bytes).\n"
    "  decrypt  writes the bytes of every complete block of an encrypted file. A file\n"
    "           without a valid header is refused unless --force is given.\n"
    "  check    runs the negative stream check for exactly N iterations and prints the\n"
    "           counts and the summary row.\n"
    "  plot     draws V values of d1, d2 or d3 (section 1, 2 or 3) as the distribution\n"
    "           view draws them, with its count line, and writes the 640 x 350 picture\n"
    "           as a PNG.\n"
    "  stream   writes the number stream file the menu writes for the same answers: G\n"
    "           triplets as fractions with ten decimals or, with --integers, as whole\n"
    "           numbers 0 to N - 1 (N from 2 to 10001); one list, or with --paginate\n"
    "           pages of 60 (58 on the first). At most 32767 lines, or 32767 pages.\n";

namespace {

std::uint64_t parseIterations(const std::string& value) {
  std::uint64_t iterations = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), iterations);
  if (error != std::errc() || end != value.data() + value.size()) {
    throw UsageError{"the iterations must be a whole number of 0 or more, not '" + value + "'"};
  }
  return iterations;
}

int runCheck(const std::vector<std::string>& args, std::ostream& out) {
  const BatchArguments arguments =
      parseBatchArguments(args, {"--keys", "--iterations"}, {}, {"--keys", "--iterations"}, 0, "");
  const std::uint64_t iterations = parseIterations(arguments.value("--iterations"));
  const std::string& keyFile = arguments.value("--keys");
  const std::unique_ptr<WarmedUpKeys> loaded = loadWarmedUpKeys(keyFile);
  NegativeStreamCounts counts;
  try {
    checkIterations(loaded->generator, counts, iterations);
  } catch (const Failure& failure) {
    throw keyFailure(keyFile, loaded->keys, failure);
  }
  std::string summary = summaryRowText(counts);
  summary.erase(summary.find_last_not_of(' ') + 1);
  out << "Iterations: " << iterations << '\n'
      << "Errors: X " << NumberTextBare(counts.errorsX()) << " Y "
      << NumberTextBare(counts.errorsY()) << " Z " << NumberTextBare(counts.errorsZ()) << '\n'
      << summary << '\n';
  out.flush();
  if (!out) throw Failure("standard output: write error");
  return 0;
}

// Keys the engines cannot use are refused before any input is read.
void requireCipherKeys(const WarmedUpKeys& loaded, const std::string& keyFile) {
  if (const auto problem = cipherBlockSizeProblem(loaded.keys)) {
    throw Failure(keyFile + ": " + *problem);
  }
}

int runEncrypt(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err) {
  const BatchArguments arguments =
      parseBatchArguments(args, {"--keys", "--message"}, {"--pad"}, {"--keys"}, 2, "INPUT OUTPUT");
  std::string message = arguments.value("--message");
  // The message is the line above the header; a line end in it would break the header's lines.
  if (message.find_first_of("\r\n") != std::string::npos) {
    throw UsageError{"the message must be one line"};
  }
  if (message.size() > kMessageMaxLength) message.resize(kMessageMaxLength);
  const std::string& keyFile = arguments.value("--keys");
  const std::string& input = arguments.positionals[0];
  const std::string& output = arguments.positionals[1];

  const std::unique_ptr<WarmedUpKeys> loaded = loadWarmedUpKeys(keyFile);
  requireCipherKeys(*loaded, keyFile);
  std::string plaintext = readBatchInput(input, in, kPlaintextMaxBytes + 1);
  if (plaintext.size() > kPlaintextMaxBytes) {
    throw Failure(inputName(input) + ": larger than 10,000 bytes, the most a plaintext may hold");
  }
  if (const auto problem = encryptProblem(plaintext, loaded->keys)) {
    throw Failure(inputName(input) + ": " + *problem);
  }

  SystemRandom random;
  const RandomDraw draw = [&random] { return random.next(); };
  StringSink file;
  EncryptedFileWriter writer(file, loaded->keys);
  writer.writeHeader(message);
  if (arguments.has("--pad")) plaintext = withPadText(plaintext, draw);
  NullCipherObserver silent;
  CipherRun run;
  try {
    // The file is built in memory, so what fails here is the generator under these keys.
    run = encryptText(plaintext, loaded->tools(), writer, silent, draw);
  } catch (const Failure& failure) {
    throw keyFailure(keyFile, loaded->keys, failure);
  }
  writeBatchOutput(output, file.bytes(), out);
  if (run.flipValuesAboveOne > 0) {
    err << "morvathelin: warning: " << run.flipValuesAboveOne
        << " bits met a flip value above 1 (a fold of Y to M or more with these keys) and "
           "decrypt as 0\n";
  }
  return 0;
}

int runDecrypt(const std::vector<std::string>& args, std::istream& in, std::ostream& out) {
  const BatchArguments arguments =
      parseBatchArguments(args, {"--keys"}, {"--force"}, {"--keys"}, 2, "INPUT OUTPUT");
  const std::string& keyFile = arguments.value("--keys");
  const std::string& input = arguments.positionals[0];
  const std::string& output = arguments.positionals[1];

  const std::unique_ptr<WarmedUpKeys> loaded = loadWarmedUpKeys(keyFile);
  requireCipherKeys(*loaded, keyFile);
  const std::string file = readBatchInput(input, in, kEncryptedFileMaxBytes + 1);
  if (const auto problem = encryptedFileSizeProblem(file.size())) {
    throw Failure(inputName(input) + ": " + *problem);
  }
  const HeaderCheck header = checkHeader(file);
  if (!header.valid() && !arguments.has("--force")) {
    throw Failure(inputName(input) +
                  ": no valid header, so probably not an encrypted file of this program "
                  "(--force decrypts it anyway)");
  }
  const std::int64_t start = scanStart(header, loaded->keys);
  if (const auto problem = decryptProblem(file, start, loaded->keys)) {
    throw Failure(inputName(input) + ": " + *problem);
  }
  StringSink plaintext;
  NullCipherObserver silent;
  try {
    decryptFile(file, start, loaded->tools(), plaintext, silent);
  } catch (const Failure& failure) {
    throw keyFailure(keyFile, loaded->keys, failure);
  }
  writeBatchOutput(output, plaintext.bytes(), out);
  return 0;
}

}  // namespace

int RunBatch(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err) {
  try {
    if (args.empty()) throw UsageError{"no subcommand"};
    if (args[0] == "check") return runCheck(args, out);
    if (args[0] == "encrypt") return runEncrypt(args, in, out, err);
    if (args[0] == "decrypt") return runDecrypt(args, in, out);
    if (args[0] == "plot") return RunPlotSubcommand(args, out, err);
    if (args[0] == "stream") return RunStreamSubcommand(args, out);
    throw UsageError{"unknown subcommand '" + args[0] + "'"};
  } catch (const UsageError& usage) {
    err << "morvathelin: " << usage.what << "\n\n" << kBatchUsage;
    return 2;
  } catch (const Failure& failure) {
    err << "morvathelin: " << failure.what() << '\n';
    return 1;
  }
}

}  // namespace morv

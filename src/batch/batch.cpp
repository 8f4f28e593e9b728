#include "batch/batch.h"

#include <unistd.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string_view>

#include "batch/batch_arguments.h"
#include "batch/batch_io.h"
#include "batch/cipher_batch.h"
#include "batch/info_batch.h"
#include "batch/path_files.h"
#include "batch/plot_batch.h"
#include "batch/stream_batch.h"
#include "common/failure.h"
#include "generator/negative_check.h"
#include "text/number_text.h"

namespace morv {

const char* const kBatchUsage =
    "Usage: morvathelin encrypt --keys KEYFILE [--message TEXT] [--pad] INPUT OUTPUT\n"
    "       morvathelin encrypt --keys KEYFILE [--message TEXT] [--pad]\n"
    "                           --out-dir DIR [--jobs N] [--overwrite] FILE...\n"
    "       morvathelin decrypt --keys KEYFILE [--force] INPUT OUTPUT\n"
    "       morvathelin decrypt --keys KEYFILE [--force]\n"
    "                           --out-dir DIR [--jobs N] [--overwrite] FILE...\n"
    "       morvathelin info [--json] [--strict] FILE...\n"
    "       morvathelin check --keys KEYFILE --iterations N\n"
    "       morvathelin plot --keys KEYFILE --section 1|2|3 --values V OUTPUT.png\n"
    "       morvathelin stream --keys KEYFILE --count G [--integers N] [--paginate] OUTPUT\n"
    "\n"
    "Each subcommand but info loads and accepts the key file (a path of this machine) and\n"
    "warms the generator up as the menu does. INPUT and OUTPUT may be - for standard input\n"
    "or output; an output file is replaced only when the run succeeds.\n"
    "\n"
    "  encrypt  writes the encrypted file the menu writes for the same answers: the message\n"
    "           line (cut to 78 characters) in clear at its top, and with --pad the random\n"
    "           pad text around the plaintext (at most 10,000 bytes).\n"
    "  decrypt  writes the bytes of every complete block of an encrypted file. A file\n"
    "           without a valid header is refused unless --force is given.\n"
    "           With --out-dir, each FILE goes to DIR under its own name with .enc added\n"
    "           (encrypt) or removed (decrypt; .dec added when it has none), N files at a\n"
    "           time (default: one per core). A file already there is kept unless\n"
    "           --overwrite is given. A file that fails is one line on standard error and\n"
    "           leaves nothing behind, the others go on; a last line gives the counts.\n"
    "  info     tells for each FILE, without keys, whether it has a valid header, its\n"
    "           message line, its body (printable or binary, and how long), whether its\n"
    "           end line is there and its size; --json prints one JSON object per file. A\n"
    "           file of another kind fails the run only with --strict.\n"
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

}  // namespace

int RunBatch(const std::vector<std::string>& args, BatchHost& host) {
  try {
    if (args.empty()) throw UsageError{"no subcommand"};
    if (args[0] == "check") return runCheck(args, host.out);
    if (args[0] == "encrypt") return RunEncryptSubcommand(args, host);
    if (args[0] == "decrypt") return RunDecryptSubcommand(args, host);
    if (args[0] == "info") return RunInfoSubcommand(args, host.in, host.out, host.err);
    if (args[0] == "plot") return RunPlotSubcommand(args, host.out, host.err, host.files);
    if (args[0] == "stream") return RunStreamSubcommand(args, host.out, host.files);
    throw UsageError{"unknown subcommand '" + args[0] + "'"};
  } catch (const UsageError& usage) {
    host.err << "morvathelin: " << usage.what << "\n\n" << kBatchUsage;
    return 2;
  } catch (const Failure& failure) {
    host.err << "morvathelin: " << failure.what() << '\n';
    return 1;
  }
}

int RunBatch(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err) {
  PathFiles files;
  // Only the program's own standard error can be told to be a terminal; a stream of a caller's
  // (a test's) is not one.
  const bool errIsTerminal = &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
  BatchHost host{in, out, err, errIsTerminal, files};
  return RunBatch(args, host);
}

}  // namespace morv

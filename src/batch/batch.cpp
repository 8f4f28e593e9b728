#include "batch/batch.h"

#include <charconv>
#include <cstddef>
#include <ostream>
#include <string_view>

#include "cipher/scramble_table.h"
#include "common/failure.h"
#include "generator/chaos_generator.h"
#include "generator/negative_check.h"
#include "generator/warm_up.h"
#include "host/disk_drives.h"
#include "keys/key_file.h"
#include "text/number_text.h"

namespace morv {

namespace {

constexpr const char* kUsage =
    "Usage: morvathelin check --keys KEYFILE --iterations N\n"
    "  Loads and accepts the key file, warms the generator up as the menu does, runs the\n"
    "  negative stream check for exactly N iterations and prints the counts and the\n"
    "  summary row.\n";

// Bad arguments: the caller prints the usage.
struct UsageError {
  std::string what;
};

struct CheckArguments {
  std::string keyFile;
  std::uint64_t iterations = 0;
};

CheckArguments parseCheckArguments(const std::vector<std::string>& args) {
  CheckArguments parsed;
  bool haveKeys = false;
  bool haveIterations = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (i + 1 >= args.size()) throw UsageError{"'" + args[i] + "' needs a value"};
    const std::string& value = args[i + 1];
    if (args[i] == "--keys") {
      parsed.keyFile = value;
      haveKeys = true;
    } else if (args[i] == "--iterations") {
      const auto [end, error] =
          std::from_chars(value.data(), value.data() + value.size(), parsed.iterations);
      if (error != std::errc() || end != value.data() + value.size()) {
        throw UsageError{"the iterations must be a whole number of 0 or more, not '" + value + "'"};
      }
      haveIterations = true;
    } else {
      throw UsageError{"unknown argument '" + args[i] + "'"};
    }
    ++i;
  }
  if (!haveKeys || !haveIterations) throw UsageError{"check needs --keys and --iterations"};
  return parsed;
}

NegativeStreamCounts countNegativeStream(const CheckArguments& arguments) {
  KeyFileContents loaded = parseKeyFile(readRegularFile(arguments.keyFile, kKeyFileMaxBytes));
  ScrambleTable table;
  deriveFromKeys(loaded.keys, table);
  ChaosGenerator generator;
  warmUp(generator, loaded.keys);
  NegativeStreamCounts counts;
  for (std::uint64_t i = 0; i < arguments.iterations; ++i) checkIteration(generator, counts);
  return counts;
}

int runCheck(const CheckArguments& arguments, std::ostream& out) {
  NegativeStreamCounts counts;
  try {
    counts = countNegativeStream(arguments);
  } catch (const Failure& failure) {
    // Whatever fails here, the key file is the cause: reading it, its items, or the keys in it.
    throw Failure(arguments.keyFile + ": " + failure.what());
  }
  std::string summary = summaryRowText(counts);
  summary.erase(summary.find_last_not_of(' ') + 1);
  out << "Iterations: " << arguments.iterations << '\n'
      << "Errors: X " << NumberTextBare(counts.errorsX()) << " Y "
      << NumberTextBare(counts.errorsY()) << " Z " << NumberTextBare(counts.errorsZ()) << '\n'
      << summary << '\n';
  return 0;
}

}  // namespace

int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    if (args.empty() || args[0] != "check") {
      throw UsageError{args.empty() ? "no subcommand" : "unknown subcommand '" + args[0] + "'"};
    }
    return runCheck(parseCheckArguments(args), out);
  } catch (const UsageError& usage) {
    err << "morvathelin: " << usage.what << "\n\n" << kUsage;
    return 2;
  } catch (const Failure& failure) {
    err << "morvathelin: " << failure.what() << '\n';
    return 1;
  }
}

}  // namespace morv

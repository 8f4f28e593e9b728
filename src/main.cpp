// morvathelin: with no subcommand, the interactive program in this terminal; with a subcommand,
// the batch tool.

#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "batch/batch.h"
#include "batch/subcommand_help.h"
#include "common/failure.h"
#include "files/process_limits.h"
#include "files/standard_streams.h"
#include "shell/drive_option.h"
#include "shell/interactive_run.h"

namespace {

// A line or a page on a descriptor, without the streams (see files/standard_streams.h).
bool writeText(int fd, std::string_view text) {
  return morv::writeWhole(fd, text.data(), text.size());
}

// Bad arguments of the interactive program: the reason and where the help is on standard error,
// status 2.
int usageError(const std::string& reason) {
  writeText(STDERR_FILENO, morv::usageErrorText(reason, ""));
  return 2;
}

// Named arrays, not literals among the others, so that the linker can put what --version reads
// beside the start (src/start_up.order).
constexpr char kVersionLine[] = "morvathelin " MORV_VERSION "\n";
constexpr char kVersionOption[] = "--version";
constexpr char kHelpOption[] = "--help";
constexpr char kShortHelpOption[] = "-h";

// What --help and --version print; an output that cannot take it is a failure like any other.
int printed(std::string_view text) {
  if (writeText(STDOUT_FILENO, text)) return 0;
  const std::string words = std::generic_category().message(errno);
  writeText(STDERR_FILENO, "morvathelin: standard output: " + words + "\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    // Before anything is set up: the version line is all a script that asks for it waits for.
    if (!args.empty() &&
        (args[0] == kHelpOption || args[0] == kShortHelpOption || args[0] == kVersionOption)) {
      if (args.size() > 1) return usageError("unknown argument '" + args[1] + "'");
      if (args[0] == kVersionOption) return printed(kVersionLine);
      return printed(morv::programHelp());
    }
    // A core dump would hold the plaintexts and keys in memory at the moment of a crash.
    morv::disableCoreDumps();
    if (!args.empty() && !args[0].starts_with("-")) return morv::RunBatchOnStandardStreams(args);
    std::map<char, std::filesystem::path> extraDrives;
    try {
      extraDrives = morv::parseDriveOptions(args);
    } catch (const morv::Failure& failure) {
      return usageError(failure.what());
    }
    return morv::RunInteractive(extraDrives);
  } catch (const std::exception& e) {
    writeText(STDERR_FILENO, std::string("morvathelin: ") + e.what() + "\n");
    return 1;
  }
}

// morvathelin: with no subcommand, the interactive program in this terminal; with a subcommand,
// the batch tool.

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "batch/batch.h"
#include "batch/subcommand_help.h"
#include "console/console.h"
#include "display/screen_text.h"
#include "host/disk_drives.h"
#include "host/process_limits.h"
#include "host/standard_streams.h"
#include "host/system_clock.h"
#include "host/system_random.h"
#include "host/temporary_names.h"
#include "host/terminal_ncurses.h"
#include "shell/drive_option.h"
#include "shell/program.h"

namespace {

// A line or a page on a descriptor, without the streams (see host/standard_streams.h).
bool writeText(int fd, std::string_view text) {
  return morv::writeWhole(fd, text.data(), text.size());
}

int runInteractive(const std::map<char, std::filesystem::path>& extraDrives,
                   morv::StandardStreams& streams) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    streams.err() << "morvathelin: the interactive program needs a terminal for its input and "
                     "output; for scripts and pipes use a subcommand (morvathelin --help)\n";
    return 2;
  }
  morv::DiskDrives drives(std::filesystem::current_path(), extraDrives);
  morv::SystemClock clock;
  morv::SystemRandom random;
  morv::NcursesTerminal terminal;
  morv::Console console(terminal);
  morv::Program program(console, drives, clock, random);
  morv::RunOutcome outcome;
  try {
    outcome = program.RunProgram();
  } catch (const morv::TerminalStop& stop) {
    terminal.close();
    if (stop.signal != 0) {
      std::signal(stop.signal, SIG_DFL);
      std::raise(stop.signal);
    }
    return 1;
  }
  terminal.close();
  // Leaving the terminal's alternate screen wipes what the program showed last; print it again
  // on the normal screen so the exit screen (or the error screen) stays readable.
  streams.out() << morv::plainScreenText(console.screen()) << std::flush;
  if (!outcome.report.empty()) streams.err() << outcome.report << '\n';
  return outcome.exitStatus;
}

// Bad arguments of the interactive program: the reason and where the help is on standard error,
// status 2.
int usageError(const std::string& reason) {
  writeText(STDERR_FILENO, morv::usageErrorText(reason, ""));
  return 2;
}

constexpr std::string_view kVersionLine = "morvathelin " MORV_VERSION "\n";

// What --help and --version print; an output that cannot take it is a failure like any other.
int printed(std::string_view text) {
  if (writeText(STDOUT_FILENO, text)) return 0;
  const std::string words = std::generic_category().message(errno);
  writeText(STDERR_FILENO, "morvathelin: standard output: " + words + "\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is set up: the version line is all a script that asks for it waits for.
  if (argc == 2 && std::string_view(argv[1]) == "--version") return printed(kVersionLine);
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    // A core dump would hold the plaintexts and keys in memory at the moment of a crash.
    morv::disableCoreDumps();
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "--version")) {
      if (args.size() > 1) return usageError("unknown argument '" + args[1] + "'");
      if (args[0] != "--version") return printed(morv::programHelp());
      return printed(kVersionLine);
    }
    if (!args.empty() && args[0].rfind("-", 0) != 0) {
      // Many files may be on their way at once; and a signal must not leave a hidden copy of a
      // plaintext behind where the file system gives no unnamed files.
      morv::raiseOpenFileLimit();
      morv::installTemporaryNameCleanup();
      morv::StandardStreams streams;
      const int status =
          morv::RunBatchOnStandardStreams(args, streams.in(), streams.out(), streams.err());
      streams.out().flush();
      return status;
    }
    std::map<char, std::filesystem::path> extraDrives;
    constexpr std::string_view kDriveOption = "--drive";
    for (std::size_t i = 0; i < args.size(); ++i) {
      std::string value;
      if (args[i] == kDriveOption) {
        if (i + 1 == args.size()) {
          return usageError("'--drive' needs a value, such as A=/media/usb");
        }
        value = args[++i];
      } else if (args[i].starts_with(std::string(kDriveOption) + "=")) {
        value = args[i].substr(kDriveOption.size() + 1);
      } else {
        return usageError("unknown argument '" + args[i] + "'");
      }
      morv::DriveMapping drive;
      try {
        drive = morv::parseDriveOption(value);
      } catch (const std::exception& e) {
        return usageError(e.what());
      }
      if (extraDrives.contains(drive.letter)) {
        return usageError("drive " + std::string(1, drive.letter) + ": is given twice");
      }
      extraDrives[drive.letter] = drive.directory;
    }
    morv::StandardStreams streams;
    return runInteractive(extraDrives, streams);
  } catch (const std::exception& e) {
    writeText(STDERR_FILENO, std::string("morvathelin: ") + e.what() + "\n");
    return 1;
  }
}

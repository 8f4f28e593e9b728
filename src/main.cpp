// morvathelin: with no subcommand, the interactive program in this terminal; with a subcommand,
// the batch tool.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "console/console.h"
#include "display/screen_text.h"
#include "host/disk_drives.h"
#include "host/process_limits.h"
#include "host/system_clock.h"
#include "host/system_random.h"
#include "host/temporary_names.h"
#include "host/terminal_ncurses.h"
#include "shell/drive_option.h"
#include "shell/program.h"

namespace {

constexpr const char* kProgramUsage =
    "Usage: morvathelin [--drive L=DIR]...\n"
    "       morvathelin --help | --version\n"
    "\n"
    "Without a subcommand, runs the interactive program in this terminal (80 x 25).\n"
    "Drive C: is the directory the program was started in; --drive maps another\n"
    "letter to a directory (for example --drive A=/media/usb). Other letters name\n"
    "no drive.\n"
    "\n";

void printUsage(std::ostream& to) { to << kProgramUsage << morv::kBatchUsage; }

int runInteractive(const std::map<char, std::filesystem::path>& extraDrives) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::cerr << "morvathelin: the interactive program needs a terminal for its input and "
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
  std::cout << morv::plainScreenText(console.screen()) << std::flush;
  if (!outcome.report.empty()) std::cerr << outcome.report << '\n';
  return outcome.exitStatus;
}

// Bad arguments of the interactive program: the reason and the usage on standard error, status 2.
int usageError(const std::string& reason) {
  std::cerr << "morvathelin: " << reason << "\n\n";
  printUsage(std::cerr);
  return 2;
}

// What --help and --version print; an output that cannot take it is a failure like any other.
int printed(std::ostream& out) {
  out.flush();
  if (out) return 0;
  std::cerr << "morvathelin: standard output: write error\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    // A core dump would hold the plaintexts and keys in memory at the moment of a crash.
    morv::disableCoreDumps();
    if (!args.empty() && (args[0] == "--help" || args[0] == "--version")) {
      if (args.size() > 1) return usageError("unknown argument '" + args[1] + "'");
      if (args[0] == "--help") {
        printUsage(std::cout);
      } else {
        std::cout << "morvathelin " << MORV_VERSION << '\n';
      }
      return printed(std::cout);
    }
    if (!args.empty() && args[0].rfind("-", 0) != 0) {
      // Many files may be on their way at once; and a signal must not leave a hidden copy of a
      // plaintext behind where the file system gives no unnamed files.
      morv::raiseOpenFileLimit();
      morv::installTemporaryNameCleanup();
      return morv::RunBatch(args, std::cin, std::cout, std::cerr);
    }
    std::map<char, std::filesystem::path> extraDrives;
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (args[i] != "--drive") return usageError("unknown argument '" + args[i] + "'");
      if (i + 1 == args.size()) return usageError("'--drive' needs a value, such as A=/media/usb");
      morv::DriveMapping drive;
      try {
        drive = morv::parseDriveOption(args[++i]);
      } catch (const std::exception& e) {
        return usageError(e.what());
      }
      if (extraDrives.contains(drive.letter)) {
        return usageError("drive " + std::string(1, drive.letter) + ": is given twice");
      }
      extraDrives[drive.letter] = drive.directory;
    }
    return runInteractive(extraDrives);
  } catch (const std::exception& e) {
    std::cerr << "morvathelin: " << e.what() << '\n';
    return 1;
  }
}

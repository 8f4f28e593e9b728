/*
 * Sets up the terminal, drives, clock and random source, runs the program over them and turns its
 * end into an exit status. The terminal is closed before anything is written to the standard
 * streams or a signal is raised again. The check for a terminal comes before all of this setup.
 */
#include "shell/interactive_run.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>
#include <system_error>

#include "console/console.h"
#include "display/screen_text.h"
#include "files/disk_drives.h"
#include "files/posix_file.h"
#include "files/standard_streams.h"
#include "host/system_clock.h"
#include "host/system_random.h"
#include "shell/program.h"
#include "terminal/terminal_ncurses.h"

namespace morv {

int RunInteractive(const std::map<char, std::filesystem::path>& extraDrives) {
  StandardStreams streams;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    streams.err() << "morvathelin: the interactive program needs a terminal for its input and "
                     "output; for scripts and pipes use a subcommand (morvathelin --help)\n";
    return 2;
  }
  const std::optional<std::filesystem::path> working = workingFolder();
  if (!working) {
    throw std::filesystem::filesystem_error("cannot get current path",
                                            std::error_code(errno, std::generic_category()));
  }
  DiskDrives drives(*working, extraDrives);
  SystemClock clock;
  SystemRandom random;
  NcursesTerminal terminal;
  Console console(terminal);
  Program program(console, drives, clock, random);
  RunOutcome outcome;
  try {
    outcome = program.RunProgram();
  } catch (const TerminalStop& stop) {
    terminal.close();
    if (stop.signal != 0) {
      // With the default action back in place, raise acts as if the signal had never been caught;
      // 1 is returned when there was no signal or the process outlives it.
      std::signal(stop.signal, SIG_DFL);
      std::raise(stop.signal);
    }
    return 1;
  }
  terminal.close();
  // Leaving the terminal's alternate screen wipes what the program showed last; print it again
  // on the normal screen so the exit screen (or the error screen) stays readable.
  streams.out() << plainScreenText(console.screen());
  // Flushed so that the screen comes before the report when both streams reach the same terminal.
  streams.out().flush();
  if (!outcome.report.empty()) streams.err() << outcome.report << '\n';
  return outcome.exitStatus;
}

}  // namespace morv

#pragma once
// The batch tool: subcommands for scripts and pipes that load a key file, accept and warm up as
// the menu does, and call the same cores as the dialogues.

#include <iosfwd>
#include <string>
#include <vector>

#include "host/drives.h"

namespace morv {

// The usage of every subcommand, for --help and for bad arguments.
extern const char* const kBatchUsage;

// What the subcommands run against: the standard streams, and the files they read and write
// (paths of this machine, see batch/path_files.h).
struct BatchHost {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  // Whether `err` is shown on a terminal, where a many-file run draws its progress.
  bool errIsTerminal = false;
  // The inputs and outputs named on the command line, and those of a many-file run.
  Drives& files;
};

// Runs the subcommand named by args[0], reading "-" inputs from `in` and writing "-" outputs and
// reports to `out`. Returns the exit status: 0 done, 1 a failure (one line on `err`; a many-file
// run goes on with the other files and ends with a line of counts), 2 bad arguments (the usage on
// `err`). Warnings go to `err` as well.
int RunBatch(const std::vector<std::string>& args, BatchHost& host);

// The same on the files of this machine, with the progress of many-file runs on `err` when it is
// the program's standard error and that is a terminal.
int RunBatch(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err);

}  // namespace morv

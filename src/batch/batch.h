#pragma once
// The batch tool: subcommands for scripts and pipes that load a key file, accept and warm up as
// the menu does, and call the same cores as the dialogues.

#include <string>
#include <vector>

#include "common/text_channel.h"
#include "files/files.h"

namespace morv {

// What the subcommands run against: the standard streams (as text channels), and the files they
// read and write (paths of this machine, see batch/path_files.h).
struct BatchHost {
  TextInput& in;
  TextOutput& out;
  TextOutput& err;
  // Whether `err` is shown on a terminal, where many-file runs and analyses draw their progress.
  bool errIsTerminal = false;
  // The inputs and outputs named on the command line, and those of a many-file run.
  Files& files;
  // Whether `out` shows UTF-8 text; where it does not, info writes the code page glyphs that ASCII
  // lacks as '?' (or, in JSON, as escapes) rather than as bytes the terminal would garble. Asked
  // only by the command that needs it: reading the locale loads its files.
  bool (*outIsUtf8)() = [] { return true; };
  // Whether `out` is shown on a terminal, where analyze adds its histograms for the eye.
  bool outIsTerminal = false;
  // The descriptors behind `in` and `out`, or -1 for streams of a caller's own: what they are
  // decides the mode of a decrypted output and whether "-" may take an output (never the key
  // file, whatever redirection reached it).
  int inDescriptor = -1;
  int outDescriptor = -1;
};

// Runs the subcommand named by args[0] (see batch/subcommands.h), reading "-" inputs from `in` and
// writing "-" outputs, reports and help (-h, --help) to `out`. Returns the exit status: 0 done, 1
// a failure (one line on `err`; a many-file run goes on with the other files and ends with a line
// of counts), 2 bad arguments (a line naming the problem and one naming the help, on `err`).
// Warnings go to `err` as well.
int RunBatch(const std::vector<std::string>& args, BatchHost& host);

// The same on the files of this machine, for a caller's channels: no progress on `err`, and `out`
// taken to be UTF-8.
int RunBatch(const std::vector<std::string>& args, TextInput& in, TextOutput& out, TextOutput& err);

// The same on the program's own standard streams (files/standard_streams.h), for the process: the
// progress of many-file runs on `err` when standard error is a terminal, and `out` taken to show
// the character set of the locale. Raises the limit of open files and installs the cleanup of
// temporary names for a signal first.
int RunBatchOnStandardStreams(const std::vector<std::string>& args);

}  // namespace morv

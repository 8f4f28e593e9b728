#pragma once
// Runs of the batch tool over strings in memory, for the tests of its subcommands: the exit status
// and everything written to standard output and standard error.

#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/path_files.h"
#include "common/text_channel.h"
#include "files/files.h"

namespace morv::test {

struct BatchRun {
  int status;
  std::string out;
  std::string err;
};

// The batch tool on the files of this machine, as a caller with channels of its own runs it (no
// terminal, UTF-8 output), with `input` on standard input.
inline BatchRun runBatch(const std::vector<std::string>& args, const std::string& input = "") {
  StringInput in(input);
  StringOutput out;
  StringOutput err;
  const int status = RunBatch(args, in, out, err);
  return {status, out.str(), err.str()};
}

// How a test sets up the host of a run: what standard input holds, which streams count as
// terminals, and the files (those of this machine where none are given).
struct BatchHostSetup {
  std::string input;
  bool errIsTerminal = false;
  bool outIsTerminal = false;
  Files* files = nullptr;
};

// Runs `subcommand(host)`, which returns the exit status, on a host set up as asked.
template <typename Subcommand>
BatchRun runOnBatchHost(Subcommand&& subcommand, const BatchHostSetup& setup = {}) {
  StringInput in(setup.input);
  StringOutput out;
  StringOutput err;
  PathFiles paths;
  BatchHost host{in, out, err, setup.errIsTerminal, setup.files ? *setup.files : paths};
  host.outIsTerminal = setup.outIsTerminal;
  const int status = subcommand(host);
  return {status, out.str(), err.str()};
}

// The batch tool on a host set up as asked.
inline BatchRun runBatch(const std::vector<std::string>& args, const BatchHostSetup& setup) {
  return runOnBatchHost([&](BatchHost& host) { return RunBatch(args, host); }, setup);
}

}  // namespace morv::test

#pragma once
// The batch tool: subcommands for scripts and pipes that load a key file, accept and warm up as
// the menu does, and call the same cores as the dialogues.

#include <iosfwd>
#include <string>
#include <vector>

namespace morv {

// The usage of every subcommand, for --help and for bad arguments.
extern const char* const kBatchUsage;

// Runs the subcommand named by args[0], reading "-" inputs from `in` and writing "-" outputs and
// reports to `out`. Returns the exit status: 0 done, 1 a failure (one line on `err`), 2 bad
// arguments (the usage on `err`). Warnings go to `err` as well.
int RunBatch(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err);

}  // namespace morv

#pragma once
// The batch tool: subcommands for scripts and pipes that load a key file, accept and warm up as
// the menu does, and call the same cores as the dialogues.

#include <iosfwd>
#include <string>
#include <vector>

namespace morv {

// Runs the subcommand named by args[0]. Returns the exit status: 0 done, 1 a failure (one line on
// `err`), 2 bad arguments (usage on `err`).
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace morv

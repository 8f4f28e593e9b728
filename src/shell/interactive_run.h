#pragma once
// The interactive program run in this terminal on the process's own standard streams: what
// `morvathelin` without a subcommand does.

#include <filesystem>
#include <map>

namespace morv {

// Runs the program on drive C: (the current directory) and the drives of `extraDrives`, and
// returns its exit status. Standard input and output must be a terminal (else one line on
// standard error, status 2). The screen it showed last is printed again on the normal screen once
// the terminal is given back, and its report after it; a signal that stopped it is raised again
// once the terminal is restored.
int RunInteractive(const std::map<char, std::filesystem::path>& extraDrives);

}  // namespace morv

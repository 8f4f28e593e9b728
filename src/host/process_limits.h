#pragma once
// Limits of the process that the program sets for itself at start.

#include <cstddef>

namespace morv {

// No core dump is written, in whatever mode the program runs: one would hold the plaintexts and
// keys in memory at the moment of a crash.
void disableCoreDumps() noexcept;

// Raises the soft limit of open files to the hard limit, so that many files can be on their way
// at once; returns the soft limit in force afterwards.
std::size_t raiseOpenFilesLimit() noexcept;

// The soft limit of open files in force now.
std::size_t openFilesLimit() noexcept;

}  // namespace morv

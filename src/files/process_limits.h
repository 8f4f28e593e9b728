#pragma once
// Limits the process sets for itself at start.

#include <cstdint>

namespace morv {

// Sets the core dump limit to 0, the hard limit as well as the soft one, so that a crash leaves
// no image of the keys and plaintexts in memory on disk, and nothing later in the process (or a
// program it starts) can raise it again. Handlers that take dumps through a pipe, such as
// systemd-coredump, read the limit and keep nothing either. Throws a Failure when the system
// refuses.
void disableCoreDumps();

// Raises the soft limit of open files to the hard limit, so that a batch of many files may keep
// as many open at once as the system lets it. Returns the soft limit in force afterwards (the
// largest value of the type when there is none). When the system refuses, the soft limit stays
// as it was, and that is returned: the caller can still work within it. Throws a Failure when
// the limit cannot even be read.
std::uint64_t raiseOpenFileLimit();

// The soft limit of open files in force now (the largest value of the type when there is none,
// or when it cannot be read).
std::uint64_t openFileLimit() noexcept;

// Makes the process's table of descriptors room for `count` of them (at most what the limit
// allows); to be called before the process starts its first threads. The kernel grows the table
// by doubling it when a descriptor does not fit, and once threads share it each growth waits for
// every processor to pass a quiet state, with every thread that opens a file waiting behind it;
// grown once at the start, it never has to. Nothing is left open; a table that cannot grow is
// left as it is.
void reserveDescriptors(std::uint64_t count) noexcept;

}  // namespace morv

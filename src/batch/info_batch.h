#pragma once
// `morvathelin info`: what each of a list of files is, told without keys.

#include <cstddef>

#include "batch/batch.h"
#include "batch/batch_arguments.h"

namespace morv {

// The most of a file that info reads: far more than any encrypted file holds.
inline constexpr std::size_t kInfoReadBytes = 1 << 20;

// [--json] [--strict] FILE... ("-" is standard input, host.in). For each file in turn, what a look
// inside finds (cipher/encrypted_file_info.h) on host.out: a block of lines, the
// blocks apart by a blank line, or with --json one JSON object on a line of its own. A file
// without a valid header (or larger than kInfoReadBytes) is one line saying so, and makes the
// run fail only with --strict. A file that cannot be read is one line on host.err (and an object
// naming the failure with --json) and makes it fail. Returns 1 when the run failed, else 0.
// Throws UsageError for bad arguments.
// Names are shown as shownName shows them; in JSON, "file" is the name with its stray bytes as
// U+FFFD, and a name that is not UTF-8 has its bytes in lowercase hexadecimal in "file_bytes".
int RunInfoSubcommand(const BatchArguments& arguments, BatchHost& host);

}  // namespace morv

#pragma once
// `morvathelin check`: the negative stream check of menu choice 6 for a given number of
// iterations.

#include "batch/batch.h"
#include "batch/batch_arguments.h"

namespace morv {

// --keys KEYFILE --iterations N: runs exactly N iterations (a whole number of 0 or more) from the
// warmed-up generator and prints "Iterations: N", "Errors: X x Y y Z z" and the summary row as the
// screen shows it. Throws UsageError for a bad N, and Failure naming the key file for keys that
// cannot be loaded or stepped, and for standard output that cannot be written. Returns 0.
int RunCheckSubcommand(const BatchArguments& arguments, BatchHost& host);

}  // namespace morv

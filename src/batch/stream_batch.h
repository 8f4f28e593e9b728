#pragma once
// `morvathelin stream`: the number stream file of menu choice 5 for answers given as arguments.

#include "batch/batch.h"
#include "batch/batch_arguments.h"

#include "files/files.h"

namespace morv {

class Clock;

// --keys KEYFILE --count G [--integers N] [--paginate] [--overwrite] OUTPUT. Writes the
// file that choice 5 writes for the same answers, with the time and date of `clock`: G and N are
// read as the dialogue reads typed numbers, and an N it would ask again for (outside 2 to 10001
// once rounded) is bad arguments. OUTPUT "-" is standard output (host.out); a named file is
// replaced only once the whole file is written. Throws UsageError for bad arguments, and Failure
// naming the count, the key file or the output for a count beyond what the file can hold (more
// than 32767 lines or pages), keys that cannot be loaded or stepped, and an output that cannot
// be written. Returns 0.
int RunStreamSubcommand(const BatchArguments& arguments, BatchHost& host, Clock& clock);

// The same with the host's clock.
int RunStreamSubcommand(const BatchArguments& arguments, BatchHost& host);

}  // namespace morv

#pragma once
// `morvathelin draws`: the generator's values as raw bytes on standard output, for the programs
// that test random numbers.

#include "batch/batch.h"
#include "batch/batch_arguments.h"

namespace morv {

// --keys KEYFILE --of x|y|z|d1|d2|d3|bits [--format u8|u32le|f64le] [--count N]. Writes the
// values of the steps after the warm-up, encoded as cipher/draw_stream.h tells (the format
// defaulting to the source's), N of them or without end, to standard output, never to a terminal.
// The output ends without a failure when its reader closes it (a broken pipe): returns 0 then as
// when N are written. Throws UsageError for bad arguments (an unknown source or format, the bits
// in a format other than u8, a count that is no whole number, or for the bits no multiple of 8),
// and Failure for a terminal, keys that cannot be loaded, whose values do not fit the format
// (drawKeysProblem) or whose steps fail, and an output that cannot be written.
int RunDrawsSubcommand(const BatchArguments& arguments, BatchHost& host);

}  // namespace morv

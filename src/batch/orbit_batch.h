#pragma once
// `morvathelin orbit`: the orbit diagram of a key set with one key swept over a range, as a PNG.

#include "batch/batch.h"
#include "batch/batch_arguments.h"

namespace morv {

// --keys KEYFILE --sweep KEY=FROM..TO [--of x|d1] [--columns N] [--rows N] [--skip N]
// [--steps N] [--jobs N] [--overwrite] OUTPUT.png. KEY is R, B, D or M (M over whole numbers of 1
// or more); each pixel column takes its value of the key, warms up, skips and counts as
// traceOrbits does, on the jobs' threads, and the picture (batch/orbit_picture.h) is written as
// a grey PNG. OUTPUT "-" is standard output, refused when that is a terminal; a named file is
// replaced only once the whole picture is written. Values outside the range and columns whose
// keys overflow are warnings on host.err. Throws UsageError for bad arguments, and Failure naming
// the key file or the output for keys that cannot be loaded and an output that cannot be written.
// Returns 0.
int RunOrbitSubcommand(const BatchArguments& arguments, BatchHost& host);

}  // namespace morv

#pragma once
// `morvathelin sweep`: the analysis of analyze over many key sets, the key files given or a grid
// over keys of one, on every core, one JSON line a key set, resumable, and shared out over the
// machines of a cluster by --shard.

#include "batch/batch.h"
#include "batch/batch_arguments.h"

namespace morv {

// --out FILE [--steps N] [--shard I/N] [--jobs N], and --keys KEYFILE --grid GRID or KEYFILE...:
// analyses every key set of the share that FILE (batch/sweep_output.h) does not hold yet, on
// --jobs threads, appending a line for each as it is done, {"index": I, "keys": {...},
// ["key_file": ...,] "steps": N, "analysis": {what analyze --json writes}}, or with "failure" in
// place of "analysis" for keys whose steps fail. Once every key set of the share is there, gives
// the file its lines in the order of their indexes, so that the lines of a sweep, and the merged
// lines of its shards, are the same however it ran. Shows the key sets done on host.err when it
// is a terminal. Throws UsageError for bad arguments, and Failure, before any analysis, for a key
// file that cannot be loaded or an output that cannot be used. Returns 0.
int RunSweepSubcommand(const BatchArguments& arguments, BatchHost& host);

}  // namespace morv

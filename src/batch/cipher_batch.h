#pragma once
// `morvathelin encrypt` and `morvathelin decrypt`: one file, INPUT to OUTPUT (either may be "-"
// for a standard stream), or with --out-dir many files, each into the out folder under a name
// of its own, spread over threads.

#include "batch/batch.h"
#include "batch/batch_arguments.h"

namespace morv {

// --keys KEYFILE [--message TEXT] [--pad] [--overwrite], then INPUT OUTPUT, or with
// --out-dir DIR [--jobs N] FILE.... Each file is written as the menu's encrypt
// command writes it for the same answers. Throws UsageError for bad arguments and, in the
// one-file form or before any file of the many-file form, Failure for keys that cannot be used,
// an input that cannot be read or encrypted and an output that cannot be written. The many-file
// form reports each file that fails as one line on host.err, then the counts, and returns 1 when
// any failed. Returns 0 otherwise.
int RunEncryptSubcommand(const BatchArguments& arguments, BatchHost& host);

// --keys KEYFILE [--force] [--overwrite], then INPUT OUTPUT, or with --out-dir DIR [--jobs N]
// FILE...; as RunEncryptSubcommand, each file written as the decrypt command writes
// it.
int RunDecryptSubcommand(const BatchArguments& arguments, BatchHost& host);

}  // namespace morv

#pragma once
// `morvathelin encrypt` and `morvathelin decrypt`: one file, INPUT to OUTPUT (either may be "-"
// for a standard stream), or with --out-dir many files, each into the out folder under a name
// of its own, spread over threads.

#include <string>
#include <vector>

#include "batch/batch.h"

namespace morv {

// args: "encrypt", then --keys KEYFILE [--message TEXT] [--pad], then INPUT OUTPUT or
// --out-dir DIR [--jobs N] [--overwrite] FILE.... Each file is written as the menu's encrypt
// command writes it for the same answers. Throws UsageError for bad arguments and, in the
// one-file form or before any file of the many-file form, Failure for keys that cannot be used,
// an input that cannot be read or encrypted and an output that cannot be written. The many-file
// form reports each file that fails as one line on host.err, then the counts, and returns 1 when
// any failed. Returns 0 otherwise.
int RunEncryptSubcommand(const std::vector<std::string>& args, BatchHost& host);

// args: "decrypt", then --keys KEYFILE [--force], then INPUT OUTPUT or --out-dir DIR [--jobs N]
// [--overwrite] FILE...; as RunEncryptSubcommand, each file written as the decrypt command writes
// it.
int RunDecryptSubcommand(const std::vector<std::string>& args, BatchHost& host);

}  // namespace morv

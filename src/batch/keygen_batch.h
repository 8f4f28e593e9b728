#pragma once
// `morvathelin keygen`: a key file drawn at random within the ranges of the key entry screen,
// kept only when the analysis finds no cycle and no negative stream errors.

#include "batch/batch.h"
#include "batch/batch_arguments.h"
#include "host/random_source.h"

namespace morv {

// How many key sets keygen draws before it gives up: keys in its ranges almost never show a cycle
// or a negative stream error, so even a few failed draws mean a bound or a source to look at.
inline constexpr int kKeygenDraws = 20;

// [--block-size N] [--bits 7|8] [--printable y|n] [--comment TEXT] [--steps N] [--overwrite]
// OUT.key: draws key sets from `random` until one passes the analysis over N steps (as analyze
// runs it), and writes it as the menu writes key files, mode 0600, to OUT.key ("-" for host.out),
// replacing a file there only with --overwrite. Tells on host.err what it chose and what the
// analysis found, with the progress when that is a terminal. Throws UsageError for bad arguments,
// and Failure when OUT.key cannot be written or no draw passes. Returns 0.
int RunKeygenSubcommand(const BatchArguments& arguments, BatchHost& host, RandomSource& random);

// The same with the system's random source.
int RunKeygenSubcommand(const BatchArguments& arguments, BatchHost& host);

}  // namespace morv

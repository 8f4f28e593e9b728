#pragma once
// `morvathelin keygen`: a key file drawn at random within the ranges of the key entry screen,
// kept only when the analysis finds no cycle and no negative stream errors.

#include <cstdint>

#include "batch/batch.h"
#include "batch/batch_arguments.h"
#include "host/random_source.h"

namespace morv {

// How many key sets keygen draws before it gives up: keys in its ranges almost never show a cycle
// or a negative stream error, so even a few failed draws mean a bound or a source to look at.
inline constexpr int kKeygenDraws = 20;

// The most steps of its stream that one file draws under a key set keygen draws: the longest
// plaintext in the most pad text, in 923-byte blocks of 8 bits, printable (mostFileSteps). Every
// file of a key set draws them from the same start, so a cycle whose tail and period add up to
// more is one that no file meets.
inline constexpr std::uint64_t kKeygenMostFileSteps = 88'636;

// The steps of keygen's analysis unless --steps says otherwise: over a hundred times what a file
// draws. The search finds every cycle whose tail and period are below a third of its steps, so
// every cycle a file could meet shows with room to spare; it takes about a tenth of a second,
// where the billion steps of analyze (which look for the cycles themselves) take half a minute.
inline constexpr std::uint64_t kKeygenSteps = 10'000'000;
static_assert(kKeygenSteps >= 100 * kKeygenMostFileSteps);

// [--block-size N] [--bits 7|8] [--printable y|n] [--comment TEXT] [--steps N] [--overwrite]
// OUT.key: draws key sets from `random` until one passes the analysis over N steps (as analyze
// runs it; kKeygenSteps by default), and writes it as the menu writes key files, mode 0600, to
// OUT.key ("-" for host.out), replacing a file there (or writing through a link to nothing) only
// with --overwrite. Tells on host.err what it chose, with the progress when that is a terminal,
// and last what the analysis judged and what it left alone. Throws UsageError for bad arguments,
// and Failure when OUT.key cannot be written or no draw passes. Returns 0.
int RunKeygenSubcommand(const BatchArguments& arguments, BatchHost& host, RandomSource& random);

// The same with the system's random source.
int RunKeygenSubcommand(const BatchArguments& arguments, BatchHost& host);

}  // namespace morv

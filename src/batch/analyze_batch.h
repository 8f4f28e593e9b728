#pragma once
// `morvathelin analyze`: what a key set gives, in a few lines or one JSON object: the cycle of its
// stream, its negative stream errors, the spread of its derived values, and a line in plain words
// for each weakness found.

#include <cstdint>
#include <string>

#include "batch/batch.h"
#include "batch/batch_arguments.h"
#include "batch/json_line.h"
#include "generator/key_analysis.h"

namespace morv {

// The steps a cycle search may take unless --steps says otherwise: enough for the example key
// sets of M near a million (tails up to 3.2 x 10^8 and periods up to 4.2 x 10^8 show within 9.6 x
// 10^8 steps), some 20 to 30 seconds.
inline constexpr std::uint64_t kDefaultAnalysisSteps = 1'000'000'000;

// The value of --steps, or `byDefault`. Throws UsageError for one that is not a whole number of
// 1 or more.
std::uint64_t analysisSteps(const BatchArguments& arguments,
                            std::uint64_t byDefault = kDefaultAnalysisSteps);

// The cycle as a report says it: "tail 152,352 and period 138,930 steps" or "none within
// 1,000,000,000 steps".
std::string cycleText(const StreamAnalysis& analysis);

// The object that analyze --json writes for an analysis: every figure of it. A sweep writes the
// same object for each key set, so a figure added here shows in both.
Json analysisJson(const StreamAnalysis& analysis);

// --keys KEYFILE [--steps N] [--json]: analyses the stream of the warmed-up generator, with the
// progress on host.err when it is a terminal, and prints the report on host.out (with the
// histograms of d1 and d3 when that is a terminal), or with --json one object. Throws UsageError
// for a bad N, and Failure naming the key file for keys that cannot be loaded or stepped, and for
// standard output that cannot be written. Returns 0.
int RunAnalyzeSubcommand(const BatchArguments& arguments, BatchHost& host);

}  // namespace morv

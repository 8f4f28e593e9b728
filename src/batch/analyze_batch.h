#pragma once
// `morvathelin analyze`: what a key set gives, in a few lines or one JSON object: the cycle of its
// stream, its negative stream errors, the spread of its derived values and how they depend on the
// draws before, on request how the stream hangs on one key, and a line in plain words for each
// weakness found.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "batch/batch.h"
#include "batch/batch_arguments.h"
#include "batch/json_line.h"
#include "generator/key_analysis.h"
#include "generator/key_sensitivity.h"

namespace morv {

// The steps a cycle search may take unless --steps says otherwise: enough for the example key
// sets of M near a million (tails up to 3.2 x 10^8 and periods up to 4.2 x 10^8 show within 9.6 x
// 10^8 steps), some 20 to 30 seconds.
inline constexpr std::uint64_t kDefaultAnalysisSteps = 1'000'000'000;

// The value of --steps, or `byDefault`. Throws UsageError for one that is not a whole number of
// 1 or more.
std::uint64_t analysisSteps(const BatchArguments& arguments,
                            std::uint64_t byDefault = kDefaultAnalysisSteps);

// All that analyze tells of a key set.
struct KeyAnalysis {
  StreamAnalysis stream;
  // The most steps a file of the keys draws (mostFileSteps), against which a bound with no cycle
  // is told; nothing for keys whose block size the cipher refuses.
  std::optional<std::uint64_t> mostFileSteps;
  std::optional<KeySensitivity> sensitivity;  // when one was asked for
};

// Analyses the stream of the warmed-up generator for its keys over at most `steps` steps (the
// generator is left where the search stopped) and, given the name of a generator key, the
// sensitivity to it over as many (the exponent over at most kLyapunovSteps). Throws the steps'
// failures.
KeyAnalysis analyzeKeys(const KeySet& keys, ChaosGenerator& warmedUp, std::uint64_t steps,
                        std::optional<std::string_view> sensitivityKey = std::nullopt,
                        CycleSearchObserver* observer = nullptr);

// The object that analyze --json writes, every key the manual page names: what a sweep writes for
// each key set too.
Json analysisJson(const KeyAnalysis& analysis);

// The cycle as a report says it: "tail 152,352 and period 138,930 steps (...)" or "none within
// 1,000,000,000 steps (...)", with the bytes of plaintext they take.
std::string cycleText(const KeyAnalysis& analysis);

// --keys KEYFILE [--steps N] [--sensitivity KEY] [--json]: analyses the stream of the warmed-up
// generator, with the progress on host.err when it is a terminal, and prints the report on
// host.out (with the histograms of d1 and d3 when that is a terminal), or with --json one object.
// Throws UsageError for a bad N or KEY, and Failure naming the key file for keys that cannot be
// loaded or stepped, and for standard output that cannot be written. Returns 0.
int RunAnalyzeSubcommand(const BatchArguments& arguments, BatchHost& host);

}  // namespace morv

#include "batch/check_batch.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "batch/batch_io.h"
#include "batch/step_progress.h"
#include "common/failure.h"
#include "generator/negative_check.h"
#include "text/number_text.h"

namespace morv {

namespace {

std::uint64_t parseIterations(const std::string& value) {
  std::uint64_t iterations = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), iterations);
  if (error != std::errc() || end != value.data() + value.size()) {
    throw UsageError{"the iterations must be a whole number of 0 or more, not '" + value + "'"};
  }
  return iterations;
}

}  // namespace

int RunCheckSubcommand(const BatchArguments& arguments, BatchHost& host) {
  const std::uint64_t iterations = parseIterations(arguments.value("--iterations"));
  const std::string& keyFile = arguments.value("--keys");
  const std::unique_ptr<WarmedUpKeys> loaded = loadWarmedUpKeys(keyFile);
  NegativeStreamCounts counts;
  try {
    StepProgress progress(host.errIsTerminal ? &host.err : nullptr, "iterations");
    runShowingProgress(iterations, progress, "check", [&](std::uint64_t round) {
      checkIterations(loaded->generator, counts, round);
    });
  } catch (const Failure& failure) {
    throw keyFailure(keyFile, failure);
  }
  std::string summary = summaryRowText(counts);
  summary.erase(summary.find_last_not_of(' ') + 1);
  std::ostream& out = host.out;
  out << "Iterations: " << iterations << '\n'
      << "Errors: X " << numberTextBare(counts.errorsX()) << " Y "
      << numberTextBare(counts.errorsY()) << " Z " << numberTextBare(counts.errorsZ()) << '\n'
      << summary << '\n';
  flushStandardOutput(out);
  return 0;
}

}  // namespace morv

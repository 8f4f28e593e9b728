#include "batch/check_batch.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <string>

#include "batch/batch_io.h"
#include "batch/step_progress.h"
#include "batch/warmed_up_keys.h"
#include "common/failure.h"
#include "generator/negative_check.h"
#include "text/report_numbers.h"

namespace morv {

namespace {

std::uint64_t parseIterations(const std::string& value) {
  std::uint64_t iterations = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), iterations);
  // from_chars takes no sign or leading blank and fails on an empty text or a number beyond 64
  // bits; the end test refuses trailing characters, as in "12x".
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
  // The report goes to standard output, which must not be the key file.
  prepareStandardOutput(host, oneFileRules(arguments, *loaded));
  NegativeStreamCounts counts;
  try {
    StepProgress progress(host.errIsTerminal ? &host.err : nullptr, "iterations");
    runShowingProgress(iterations, progress, "check", [&](std::uint64_t round) {
      checkIterations(loaded->generator, counts, round);
    });
  } catch (const Failure& failure) {
    throw keyFailure(keyFile, failure);
  }
  // The summary row is the screen's own text, numbers and all; the counts above it are the batch
  // report's, grouped for the eye as the progress line groups them.
  std::string summary = summaryRowText(counts);
  summary.erase(summary.find_last_not_of(' ') + 1);
  // Each count is a whole number of at most `iterations`, so it converts exactly.
  const auto grouped = [](double count) {
    return groupedDigits(static_cast<std::uint64_t>(count));
  };
  TextOutput& out = host.out;
  out << "Iterations: " << groupedDigits(iterations) << '\n'
      << "Errors: X " << grouped(counts.errorsX()) << " Y " << grouped(counts.errorsY()) << " Z "
      << grouped(counts.errorsZ()) << '\n'
      << summary << '\n';
  flushStandardOutput(out);
  return 0;
}

}  // namespace morv

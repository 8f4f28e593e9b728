#pragma once
// The negative stream error check: steps the generator until a key is pressed and counts, for
// each derived value, the steps in which the fold's rounding put it below the lower bound that
// the cipher engines enforce (d1 below 1, d2 below 0, d3 below 1).

#include <cstdint>
#include <string>
#include <vector>

#include "generator/chaos_generator.h"

namespace morv {

// The counts of one run of the check, all doubles as the summary prints them.
class NegativeStreamCounts final {
 public:
  // Counts one iteration and the derived values of the step just taken that are below their
  // bounds; one step can raise more than one count.
  void record(const ChaosGenerator& generator) {
    iterations_ = iterations_ + 1;
    ++iterationNumber_;
    if (generator.d1() < 1) errorsX_ = errorsX_ + 1;
    if (generator.d2() < 0) errorsY_ = errorsY_ + 1;
    if (generator.d3() < 1) errorsZ_ = errorsZ_ + 1;
  }

  double iterations() const { return iterations_; }
  double errorsX() const { return errorsX_; }
  double errorsY() const { return errorsY_; }
  double errorsZ() const { return errorsZ_; }
  double total() const { return (errorsX_ + errorsY_) + errorsZ_; }
  // Decides the form of the summary row and whether the notes follow it.
  bool errorsFound() const { return total() != 0; }
  // The iteration count as an integer, for the refresh test: no conversion in the loop.
  std::int64_t iterationNumber() const { return iterationNumber_; }

 private:
  double iterations_ = 0;
  double errorsX_ = 0;
  double errorsY_ = 0;
  double errorsZ_ = 0;
  std::int64_t iterationNumber_ = 0;
};

// `iterations` iterations of the check, each a step and then the derived values it gave counted,
// on the step path of this run.
inline void checkIterations(ChaosGenerator& generator, NegativeStreamCounts& counts,
                            std::uint64_t iterations) {
  runSteps(generator, iterations, [&](const ChaosGenerator& stepped) { counts.record(stepped); });
}

// Whether the running display is refreshed after this iteration: every 100th. The count is a
// 64-bit integer, so the check runs on past 2^31 iterations.
inline bool refreshDue(std::int64_t iterationNumber) { return iterationNumber % 100 == 0; }

// The items of the summary row in print order: texts, and numbers in their print form (the
// number's text and a blank). The dialogue prints each under the fit rule; joined they are the
// row, "There Were No Errors In 10000  Iterations" or "There Were 9  In 60000  Iterations, Or
// 0.0150%".
std::vector<std::string> summaryRowItems(const NegativeStreamCounts& counts);
std::string summaryRowText(const NegativeStreamCounts& counts);

}  // namespace morv

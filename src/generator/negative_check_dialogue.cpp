#include "generator/negative_check_dialogue.h"

#include "console/console.h"
#include "generator/negative_check.h"

namespace morv {

namespace {

void showHeading(Console& console) {
  console.ClearScreen();
  console.MoveCursor(5, 1);
  console.PrintText("     Now Checking For Negative Stream Errors");
  console.PrintText("     (Ideally, Check A Minimum Of 10 Times The Number Of Bytes In A ");
  console.PrintText("          Typical Plain Text File, But At Least 10,000)");
  console.MoveCursor(25, 1);
  console.PrintText("{Press Any Key To End}", Ending::None);
}

// With "Errors     = " at column 10 the zone moves put X, Y and Z at columns 29, 43 and 57.
void showRunningCounts(Console& console, const NegativeStreamCounts& counts) {
  console.MoveCursor(10, 10);
  console.PrintText("Iterations = ", Ending::None);
  console.PrintNumber(counts.iterations(), Ending::None);
  console.MoveCursor(12, 10);
  console.PrintText("Errors     = ", Ending::Zone);
  console.PrintText("X ", Ending::None);
  console.PrintNumber(counts.errorsX(), Ending::Zone);
  console.PrintText("Y ", Ending::None);
  console.PrintNumber(counts.errorsY(), Ending::Zone);
  console.PrintText("Z ", Ending::None);
  console.PrintNumber(counts.errorsZ(), Ending::None);
}

// The displayed counts trail the true ones by up to 99 steps; the summary uses the true ones.
// Each iteration checks for a key first, then steps and counts.
NegativeStreamCounts countUntilKey(Console& console, ChaosGenerator& generator) {
  NegativeStreamCounts counts;
  if (console.TakeWaitingKey()) return counts;
  runSteps(generator, kUnboundedSteps, [&](const ChaosGenerator& stepped) {
    counts.record(stepped);
    if (refreshDue(counts.iterationNumber())) showRunningCounts(console, counts);
    return !console.TakeWaitingKey();
  });
  return counts;
}

void showNotes(Console& console) {
  console.PrintText("");
  console.PrintText("");
  console.PrintText("        Note: Negative Stream Errors Are Forced Positive During Use,");
  console.PrintText("        Are Caused By Inherent Internal Computer Rounding Errors, ");
  console.PrintText("        And Less Than About 0.25% Should Not Be Considered Serious.");
  console.PrintText("        If There Are An Excessive Number, Change One, Or More, Key Values.");
}

void showSummary(Console& console, const NegativeStreamCounts& counts) {
  console.MoveCursor(17, 10);
  const std::vector<std::string> items = summaryRowItems(counts);
  // The row with errors ends its line so that the notes follow it; the row without ends at the
  // cursor, and the status line comes next.
  const bool errorsFound = counts.errorsFound();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const bool last = i + 1 == items.size();
    console.PrintText(items[i], last && errorsFound ? Ending::LineEnd : Ending::None);
  }
  if (errorsFound) showNotes(console);
}

}  // namespace

void RunNegativeStreamCheck(Console& console, ChaosGenerator& generator) {
  showHeading(console);
  const NegativeStreamCounts counts = countUntilKey(console, generator);
  showSummary(console, counts);
  console.MoveCursor(25, 1);
  console.PrintText("{Press Any Key To Return}", Ending::None);
  console.WaitKey();
  console.ClearScreen();
}

}  // namespace morv

#include "generator/negative_check_dialogue.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "generator/negative_check.h"
#include "text/number_text.h"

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

constexpr int kIterationsRow = 10;
constexpr int kErrorsRow = 12;
constexpr int kCountsColumn = 10;

// The running counts, shown every 100 iterations. Only the first showing and those after an
// error count changed print both rows; the others print the iteration count alone where the
// first row puts it and put the cursor back where the second row leaves it, as printing the
// unchanged row of errors again would. The iteration count itself is mostly 100 more than the
// one shown, and then only the digits that the carry changes are written.
class RunningCounts final {
 public:
  explicit RunningCounts(Console& console) : console_(console) {}

  void show(const NegativeStreamCounts& counts) {
    if (!rowsShown_ || counts.errorsX() != errorsX_ || counts.errorsY() != errorsY_ ||
        counts.errorsZ() != errorsZ_) {
      showRows(counts);
      return;
    }
    if (counts.iterations() == shownIterations_ + 100 && counts.iterations() < 1e15) {
      if (const std::optional<std::size_t> first = addHundred(iterationsText_)) {
        shownIterations_ = counts.iterations();
        console_.MoveCursor(kIterationsRow, iterationsColumn_ + static_cast<int>(*first));
        console_.PrintText(
            std::string_view(iterationsText_).substr(*first, iterationsText_.size() - 3 - *first),
            Ending::None);
        console_.MoveCursor(endRow_, endColumn_);
        return;
      }
    }
    console_.MoveCursor(kIterationsRow, iterationsColumn_);
    showIterations(counts.iterations());
    console_.MoveCursor(endRow_, endColumn_);
  }

 private:
  // Adds 100 to the count whose print form is `text`, a whole number below 10^15 and so its
  // digits between the sign position and the blank, when that keeps its length. Returns the
  // position of the first digit changed, or nullopt, changing nothing, when the carry would need
  // a digit more.
  static std::optional<std::size_t> addHundred(std::string& text) {
    if (text.size() < 5) return std::nullopt;
    const std::size_t hundreds = text.size() - 4;
    std::size_t i = hundreds;
    while (i >= 1 && text[i] == '9') --i;
    if (i < 1) return std::nullopt;
    ++text[i];
    for (std::size_t j = i + 1; j <= hundreds; ++j) text[j] = '0';
    return i;
  }

  void showIterations(double iterations) {
    iterationsText_ = numberPrintForm(iterations);
    shownIterations_ = iterations;
    console_.PrintText(iterationsText_, Ending::None);
  }

  // With "Errors     = " at column 10 the zone moves put X, Y and Z at columns 29, 43 and 57.
  void showRows(const NegativeStreamCounts& counts) {
    console_.MoveCursor(kIterationsRow, kCountsColumn);
    console_.PrintText("Iterations = ", Ending::None);
    iterationsColumn_ = console_.screen().column();
    showIterations(counts.iterations());
    console_.MoveCursor(kErrorsRow, kCountsColumn);
    console_.PrintText("Errors     = ", Ending::Zone);
    console_.PrintText("X ", Ending::None);
    console_.PrintNumber(counts.errorsX(), Ending::Zone);
    console_.PrintText("Y ", Ending::None);
    console_.PrintNumber(counts.errorsY(), Ending::Zone);
    console_.PrintText("Z ", Ending::None);
    console_.PrintNumber(counts.errorsZ(), Ending::None);
    errorsX_ = counts.errorsX();
    errorsY_ = counts.errorsY();
    errorsZ_ = counts.errorsZ();
    endRow_ = console_.screen().row();
    endColumn_ = console_.screen().column();
    // A cursor past column 80 cannot be put back: the next showing prints both rows again.
    rowsShown_ = endColumn_ <= Screen::kColumns;
  }

  Console& console_;
  bool rowsShown_ = false;
  int iterationsColumn_ = 0;
  double shownIterations_ = 0;
  std::string iterationsText_;  // the print form shown for shownIterations_
  int endRow_ = 0;
  int endColumn_ = 0;
  double errorsX_ = 0;
  double errorsY_ = 0;
  double errorsZ_ = 0;
};

// The displayed counts trail the true ones by up to 99 steps; the summary uses the true ones.
// A key is looked for before the first iteration and after each; an iteration steps, counts and
// shows the counts when due. The steps run without a call (a call in the loop would keep the
// generator in memory, on the step's chain) until an iteration needs one: to show the counts, or
// for a key check that needs the terminal.
NegativeStreamCounts countUntilKey(Console& console, ChaosGenerator& generator) {
  NegativeStreamCounts counts;
  if (console.TakeWaitingKey()) return counts;
  RunningCounts display(console);
  for (;;) {
    runSteps(generator, kUnboundedSteps, [&](const ChaosGenerator& stepped) {
      counts.record(stepped);
      return !refreshDue(counts.iterationNumber()) && console.QuietKeyCheck();
    });
    if (refreshDue(counts.iterationNumber())) display.show(counts);
    if (console.TakeWaitingKey()) return counts;
  }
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

#include "generator/distribution_view_dialogue.h"

#include "console/console.h"
#include "generator/chaos_generator.h"
#include "generator/distribution_view.h"

namespace morv {

namespace {

constexpr double kToneTicks = 0.1;

bool displayConfirmed(Console& console) {
  console.ClearScreen();
  console.MoveCursor(5, 5);
  console.PrintText("Do You Have An Ega Or Vga System [ Y / N ] ?");
  if (console.AskChoice({"Y", "N"}) == "Y") return true;
  console.Beep(200, kToneTicks);
  console.PrintText("");
  console.PrintText("    Sorry, But You Will Not Be Able To View A Distribution. ");
  console.PrintText("    Suggest That You Examine A File Output. ");
  console.PrintText("");
  console.PrintText("    {Press Any Key To Return}");
  console.WaitKey();
  return false;
}

// The section chosen, or "0".
std::string askSection(Console& console) {
  console.ClearScreen();
  console.PrintText("");
  console.PrintText("    Select Section To View");
  console.PrintText("");
  console.PrintText("         Section              1");
  console.PrintText("         Section              2");
  console.PrintText("         Section              3");
  console.PrintText("");
  console.PrintText("     {Press 0 To Return}");
  // Between "/" and "4" in text order: exactly "0" to "3".
  return console.AskChoiceBetween("/", "4");
}

void draw(Console& console, const ViewMark& mark) {
  if (mark.kind == ViewMark::Kind::Point) {
    console.PlotPoint(mark.xa, mark.ya);
  } else {
    console.DrawLine(mark.xa, mark.ya, mark.xb, mark.yb);
  }
}

// One mark per step until a key is pressed; the key that stops the run is discarded, and a key
// already waiting still lets one value be drawn.
double drawUntilKey(Console& console, ChaosGenerator& generator, ValueCounts& counts,
                    ViewSection section, double blockSize, const ViewColours& colours) {
  console.EnterGraphicsMode();
  const ViewWindow window = sectionWindow(section, blockSize);
  console.SetWindow(window.left, window.bottom, window.right, window.top);
  console.SetColours(colours.BrightForeground, colours.Background);
  console.ClearGraphics();
  SectionRun run(section, counts);
  // The key check comes after each value, so a key already waiting still lets one be drawn. The
  // body is forced inline: called on its own it would run the baseline code, a call per value.
  const auto drawValue = [&](const ChaosGenerator& stepped) __attribute__((always_inline)) {
    if (const std::optional<ViewMark> mark = run.markFor(stepped)) draw(console, *mark);
    return !console.TakeWaitingKey();
  };
  runSteps(generator, kUnboundedSteps, drawValue);
  return run.shownCount();
}

void showCountLine(Console& console, double shownCount) {
  console.MoveCursor(kCountLineRow, kCountLineColumn);
  const std::vector<std::string> items = countLineItems(shownCount);
  for (std::size_t i = 0; i < items.size(); ++i) {
    console.PrintText(items[i], i + 1 == items.size() ? Ending::LineEnd : Ending::None);
  }
}

}  // namespace

void RunDistributionView(Console& console, ChaosGenerator& generator, const KeySet& keys,
                         const ViewColours& colours) {
  if (!displayConfirmed(console)) return;
  console.ClearScreen();
  ValueCounts counts(keys.BlockSize);
  for (;;) {
    const std::string choice = askSection(console);
    if (choice == "0") break;
    console.Beep(1000, kToneTicks);
    console.PrintText("");
    console.PrintText("");
    console.PrintText("    Press Any Key To Begin, And Any Key To End");
    // The key only starts the run.
    console.WaitKey();
    const auto section = static_cast<ViewSection>(choice[0] - '0');
    const double shown = drawUntilKey(console, generator, counts, section, keys.BlockSize, colours);
    showCountLine(console, shown);
    console.WaitKey();
    console.LeaveGraphicsMode();
    console.SetColours(colours.NormalForeground, colours.Background);
  }
  console.ClearScreen();
}

}  // namespace morv

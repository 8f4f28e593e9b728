#include "batch/plot_batch.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>

#include "batch/batch_arguments.h"
#include "batch/batch_io.h"
#include "batch/batch_messages.h"
#include "batch/step_progress.h"
#include "batch/warmed_up_keys.h"
#include "common/failure.h"
#include "display/bitmap_font.h"
#include "display/framebuffer.h"
#include "display/screen.h"
#include "files/output_file.h"
#include "generator/chaos_generator.h"
#include "generator/distribution_view.h"
#include "host/png_image.h"
#include "text/report_numbers.h"

namespace morv {

namespace {

// The colour display's marks and background: bright white on blue.
constexpr int kMarkColour = 15;
constexpr int kBackgroundColour = 1;

ViewSection sectionArgument(const std::string& text) {
  if (text == "1") return ViewSection::FirstPartner;
  if (text == "2") return ViewSection::FlipValue;
  if (text == "3") return ViewSection::SecondPartner;
  throw UsageError{"the section must be 1, 2 or 3, not '" + text + "'"};
}

std::uint64_t valuesArgument(const std::string& text) {
  std::uint64_t values = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), values);
  // Stopping early is no error to from_chars, so "12x" is caught by the end check. A number too
  // large for 64 bits sets the error, as do "-5", "+5" and an empty text; 0 parses and is refused
  // by itself.
  if (error != std::errc() || end != text.data() + text.size() || values == 0) {
    throw UsageError{"the values must be a whole number of 1 or more, not '" + text + "'"};
  }
  return values;
}

struct Plot {
  Framebuffer picture;
  Screen overlay;
  ViewWindow window;
  std::uint64_t valuesOutside = 0;
  int lastValue = 0;  // of the lists
  std::uint64_t tallest = 0;
  // Whether `tallest` is where the view's 16-bit counts stop, and so may be short of the truth.
  bool tallestCapped = false;
  std::size_t columnsCut = 0;  // taller than the window
};

void drawMark(Framebuffer& picture, const ViewMark& mark) {
  if (mark.kind == ViewMark::Kind::Point) {
    picture.plot(mark.xa, mark.ya, kMarkColour);
  } else {
    picture.line(mark.xa, mark.ya, mark.xb, mark.yb, kMarkColour);
  }
}

// A picture of the section's window, with its top moved to `top` when given, and an empty overlay.
Plot emptyPlot(ViewSection section, double blockSize, std::optional<float> top) {
  Plot plot;
  plot.window = sectionWindow(section, blockSize);
  if (top) plot.window.top = *top;
  const ViewWindow& window = plot.window;
  plot.picture.setWindow(window.left, window.bottom, window.right, window.top);
  plot.picture.clear(kBackgroundColour);
  plot.overlay.setColours(kMarkColour, kBackgroundColour);
  plot.overlay.clear();
  return plot;
}

// The view's count line, for `shownCount` values.
void putCountLine(Screen& overlay, double shownCount) {
  overlay.moveCursor(kCountLineRow, kCountLineColumn);
  const std::vector<std::string> items = countLineItems(shownCount);
  for (std::size_t i = 0; i < items.size(); ++i) {
    overlay.printItem(items[i], i + 1 == items.size() ? Ending::LineEnd : Ending::None);
  }
}

// The section run of a first visit, stopped after `values` values: the view's own picture.
Plot drawSection(ChaosGenerator& generator, double blockSize, ViewSection section,
                 std::uint64_t values, StepProgress& progress) {
  ValueCounts counts(blockSize);
  SectionRun run(section, counts);
  Plot plot = emptyPlot(section, blockSize, std::nullopt);
  // Forced inline, as the view's own loop is: a body called on its own runs the baseline code.
  const auto drawValue = [&](const ChaosGenerator& stepped) __attribute__((always_inline)) {
    if (const std::optional<ViewMark> mark = run.markFor(stepped)) drawMark(plot.picture, *mark);
  };
  runShowingProgress(values, progress, "plot",
                     [&](std::uint64_t round) { runSteps(generator, round, drawValue); });
  putCountLine(plot.overlay, run.shownCount());
  plot.valuesOutside = run.valuesOutside();
  plot.lastValue = counts.lastValue();
  // Every window's top is far below where the counts stop, so they tell which columns it cuts.
  for (int value = 0; value <= counts.lastValue(); ++value) {
    const auto count = static_cast<std::uint64_t>(counts.count(section, value));
    plot.tallest = std::max(plot.tallest, count);
    if (static_cast<double>(count) > plot.window.top) ++plot.columnsCut;
  }
  plot.tallestCapped = plot.tallest == static_cast<std::uint64_t>(ValueCounts::kMaxCount);
  return plot;
}

// The rows of text at the top of a fitted picture, its count line and its scale, which the
// columns are kept below.
constexpr int kCaptionRows = 2;

// The top edge of a window in which a column of `tallest` counts ends a little below the caption:
// the window's top is drawn on pixel row 0 and its bottom (a count of 0) on row 349.
float fittedTop(std::uint64_t tallest) {
  constexpr double kBottomRow = Framebuffer::kHeight - 1;
  constexpr double kTallestRow = kCaptionRows * kGlyphHeight + 2;
  return static_cast<float>(static_cast<double>(std::max<std::uint64_t>(tallest, 1)) * kBottomRow /
                            (kBottomRow - kTallestRow));
}

// The counts from 1 to `tallest` at which a column's marks reach a new pixel row of the picture,
// at a place `x` of it: each mark between stands on the row of the one below it, with the same
// pixels, as the rows depend on the count alone.
std::vector<std::uint64_t> rowStarts(const Framebuffer& picture, float x, std::uint64_t tallest) {
  const auto rowOf = [&](std::uint64_t count) {
    const std::optional<PixelPoint> at = picture.pixelAt(x, static_cast<float>(count));
    return at ? at->y : -1;
  };
  std::vector<std::uint64_t> starts;
  for (std::uint64_t count = 1; count <= tallest;) {
    starts.push_back(count);
    // The rows only rise with the count: the first count on another row is searched for.
    const int row = rowOf(count);
    std::uint64_t same = count;
    std::uint64_t other = tallest + 1;
    while (other - same > 1) {
      const std::uint64_t middle = same + (other - same) / 2;
      (rowOf(middle) == row ? same : other) = middle;
    }
    count = other;
  }
  return starts;
}

// The picture the section run of `values` values ends with, scaled to its tallest column, with a
// second caption line that says so. Each column's marks are those the run would put at each of
// its counts, but the view's 16-bit counts would stop below the top of a fitted window: the
// heights are counted in 64 bits, and the marks drawn from them once the run is over.
Plot drawFitted(ChaosGenerator& generator, double blockSize, ViewSection section,
                std::uint64_t values, StepProgress& progress) {
  ColumnHeights heights(section, blockSize);
  const auto countValue = [&](const ChaosGenerator& stepped) __attribute__((always_inline)) {
    heights.raise(stepped);
  };
  runShowingProgress(values, progress, "plot",
                     [&](std::uint64_t round) { runSteps(generator, round, countValue); });
  Plot plot = emptyPlot(section, blockSize, fittedTop(heights.tallest()));
  // Every value is shown, as the view counts them.
  putCountLine(plot.overlay, static_cast<double>(values));
  plot.valuesOutside = heights.outside();
  plot.lastValue = heights.lastValue();
  plot.tallest = heights.tallest();
  const float middle = (plot.window.left + plot.window.right) / 2;
  const std::vector<std::uint64_t> starts = rowStarts(plot.picture, middle, plot.tallest);
  for (int value = 0; value <= heights.lastValue(); ++value) {
    const std::uint64_t height = heights.height(value);
    for (auto count = starts.begin(); count != starts.end() && *count <= height; ++count) {
      drawMark(plot.picture, markOf(section, value, static_cast<float>(*count)));
    }
  }
  // Its number in the form of the count line above it.
  const std::string scale = "Scaled To Fit: The Tallest Column Holds " +
                            std::to_string(plot.tallest) +
                            (plot.tallest == 1 ? " Value" : " Values");
  plot.overlay.moveCursor(kCountLineRow + 1,
                          (Screen::kColumns - static_cast<int>(scale.size())) / 2 + 1);
  plot.overlay.printItem(scale, Ending::LineEnd);
  return plot;
}

}  // namespace

int RunPlotSubcommand(const BatchArguments& arguments, BatchHost& host) {
  TextOutput& err = host.err;
  const ViewSection section = sectionArgument(arguments.value("--section"));
  const std::uint64_t values = valuesArgument(arguments.value("--values"));
  const std::string& keyFile = arguments.value("--keys");
  const std::string& output = arguments.positionals[0];
  // A picture is never anything to read on a screen: there is no forcing it.
  if (writesToTerminal(output, host)) throw binaryOnTerminal(false);

  const bool fit = arguments.has("--fit");
  const std::unique_ptr<WarmedUpKeys> loaded = loadWarmedUpKeys(keyFile);
  const Plot plot = failingAbout(keyFile, [&] {
    StepProgress progress(host.errIsTerminal ? &err : nullptr, "values");
    const double blockSize = loaded->keys.BlockSize;
    if (fit) return drawFitted(loaded->generator, blockSize, section, values, progress);
    return drawSection(loaded->generator, blockSize, section, values, progress);
  });
  writeBatchOutput(output, encodePng(plot.picture, plot.overlay), host,
                   oneFileRules(arguments, *loaded));
  if (plot.valuesOutside > 0) {
    err << "morvathelin: warning: " << plot.valuesOutside << " values lay outside 0 to "
        << plot.lastValue << " and have no mark\n";
  }
  if (plot.columnsCut > 0) {
    err << "morvathelin: warning: " << countOf(plot.columnsCut, "column")
        << (plot.columnsCut == 1 ? " is" : " are") << " cut at the top of the picture, a count of "
        << groupedDigits(static_cast<std::uint64_t>(plot.window.top)) << "; the tallest holds "
        << countOf(plot.tallest, "value") << (plot.tallestCapped ? " or more" : "")
        << " (--fit scales the picture to it)\n";
  }
  return 0;
}

}  // namespace morv

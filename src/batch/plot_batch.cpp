#include "batch/plot_batch.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>

#include "batch/batch_arguments.h"
#include "batch/batch_io.h"
#include "batch/step_progress.h"
#include "common/failure.h"
#include "display/framebuffer.h"
#include "display/png_image.h"
#include "display/screen.h"
#include "generator/chaos_generator.h"
#include "generator/distribution_view.h"
#include "host/output_file.h"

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
  if (error != std::errc() || end != text.data() + text.size() || values == 0) {
    throw UsageError{"the values must be a whole number of 1 or more, not '" + text + "'"};
  }
  return values;
}

struct Plot {
  Framebuffer picture;
  Screen overlay;
  std::uint64_t valuesOutside = 0;
  int lastValue = 0;  // of the lists
};

// The section run of a first visit, stopped after `values` values, with its count line.
Plot drawSection(ChaosGenerator& generator, double blockSize, ViewSection section,
                 std::uint64_t values, StepProgress& progress) {
  Plot plot;
  const ViewWindow window = sectionWindow(section, blockSize);
  plot.picture.setWindow(window.left, window.bottom, window.right, window.top);
  plot.picture.clear(kBackgroundColour);
  ValueCounts counts(blockSize);
  SectionRun run(section, counts);
  // Forced inline, as the view's own loop is: a body called on its own runs the baseline code.
  const auto drawValue = [&](const ChaosGenerator& stepped) __attribute__((always_inline)) {
    const std::optional<ViewMark> mark = run.markFor(stepped);
    if (!mark) return;
    if (mark->kind == ViewMark::Kind::Point) {
      plot.picture.plot(mark->xa, mark->ya, kMarkColour);
    } else {
      plot.picture.line(mark->xa, mark->ya, mark->xb, mark->yb, kMarkColour);
    }
  };
  runShowingProgress(values, progress, "plot",
                     [&](std::uint64_t round) { runSteps(generator, round, drawValue); });
  plot.valuesOutside = run.valuesOutside();
  plot.lastValue = counts.lastValue();
  plot.overlay.setColours(kMarkColour, kBackgroundColour);
  plot.overlay.clear();
  plot.overlay.moveCursor(kCountLineRow, kCountLineColumn);
  const std::vector<std::string> items = countLineItems(run.shownCount());
  for (std::size_t i = 0; i < items.size(); ++i) {
    plot.overlay.printItem(items[i], i + 1 == items.size() ? Ending::LineEnd : Ending::None);
  }
  return plot;
}

}  // namespace

int RunPlotSubcommand(const BatchArguments& arguments, BatchHost& host) {
  std::ostream& err = host.err;
  const ViewSection section = sectionArgument(arguments.value("--section"));
  const std::uint64_t values = valuesArgument(arguments.value("--values"));
  const std::string& keyFile = arguments.value("--keys");
  const std::string& output = arguments.positionals[0];
  // A picture is never anything to read on a screen: there is no forcing it.
  if (writesToTerminal(output, host)) throw binaryOnTerminal(false);

  const std::unique_ptr<WarmedUpKeys> loaded = loadWarmedUpKeys(keyFile);
  const Plot plot = failingAbout(keyFile, [&] {
    StepProgress progress(host.errIsTerminal ? &err : nullptr, "values");
    return drawSection(loaded->generator, loaded->keys.BlockSize, section, values, progress);
  });
  writeBatchOutput(output, encodePng(plot.picture, plot.overlay), host,
                   oneFileRules(arguments, *loaded));
  if (plot.valuesOutside > 0) {
    err << "morvathelin: warning: " << plot.valuesOutside << " values lay outside 0 to "
        << plot.lastValue << " and have no mark\n";
  }
  return 0;
}

}  // namespace morv

/*
 * Draws a picture of how an orbit value spreads as one key is swept over a range, and writes it as
 * a PNG. RunOrbitSubcommand reads the options into an OrbitSweep, loads the keys, traces the
 * columns on several threads, then draws, encodes and writes the result. Bad options throw
 * UsageError before the key file is loaded. Values with no mark and blank columns are only warned
 * about after the picture is written, and the exit status stays 0.
 */
#include "batch/orbit_batch.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>

#include "batch/batch_io.h"
#include "batch/batch_messages.h"
#include "batch/orbit_picture.h"
#include "batch/step_progress.h"
#include "batch/warmed_up_keys.h"
#include "generator/chaos_generator.h"
#include "generator/orbit_diagram.h"
#include "host/png_image.h"
#include "text/report_numbers.h"

namespace morv {

namespace {

// These limits hold for columns and rows alike, and the upper one keeps the rows well within an
// int.
constexpr std::size_t kLeastSide = 16;
constexpr std::size_t kMostSide = 4000;
constexpr std::uint64_t kMostSteps = 1'000'000'000'000;
constexpr std::size_t kMostJobs = 1024;

// The defaults: a picture of 864 x 690 pixels from 11 million steps, a second or so on one core.
constexpr std::size_t kDefaultColumns = 800;
constexpr std::size_t kDefaultRows = 600;
constexpr std::uint64_t kDefaultSkip = 1000;
constexpr std::uint64_t kDefaultSteps = 10000;

// A whole number from `least` to `most`, or the default when the option is not given.
std::uint64_t wholeArgument(const BatchArguments& arguments, std::string_view option,
                            std::string_view what, std::uint64_t least, std::uint64_t most,
                            std::uint64_t byDefault) {
  if (!arguments.has(option)) return byDefault;
  const std::string& text = arguments.value(option);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text such as "12x", and the error check refuses an empty text,
  // a sign or a number too large for 64 bits.
  if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) {
    throw UsageError{std::string(what) + " must be a whole number from " + groupedDigits(least) +
                     " to " + groupedDigits(most) + ", not '" + text + "'"};
  }
  return value;
}

// A finite number, all of the text.
bool readNumber(std::string_view text, double& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan", which the finiteness check turns away.
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// The shortest digits that read back as the value: how the picture names a bound.
std::string shortestText(double value) {
  // The shortest form of a double takes far fewer than 64 characters, so the result's error code
  // needs no check.
  std::array<char, 64> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return std::string(text.data(), end);
}

// KEY=FROM..TO into the sweep.
void readSweep(const std::string& text, OrbitSweep& sweep) {
  const std::size_t equals = text.find('=');
  // Without an equals sign the whole text becomes the key: a bare "R" passes as a key and fails
  // below on its empty range.
  const std::string key = text.substr(0, equals);
  if (key == "R") {
    sweep.key = SweptKey::R;
  } else if (key == "B") {
    sweep.key = SweptKey::B;
  } else if (key == "D") {
    sweep.key = SweptKey::D;
  } else if (key == "M") {
    sweep.key = SweptKey::M;
  } else {
    throw UsageError{"the swept key must be R, B, D or M, as in R=20..60, not '" + key + "'"};
  }
  // The missing equals sign needs its own case: npos + 1 wraps to 0, and the whole text would be
  // taken for the range.
  const std::string range = equals == std::string::npos ? "" : text.substr(equals + 1);
  // The first pair of dots splits the range: "0...5" splits at 1 into "0" and ".5".
  const std::size_t dots = range.find("..");
  // The last condition refuses bounds that are finite but too far apart, such as -1e308..1e308,
  // whose difference overflows to infinity.
  if (dots == std::string::npos ||
      !readNumber(std::string_view(range).substr(0, dots), sweep.from) ||
      !readNumber(std::string_view(range).substr(dots + 2), sweep.to) || !(sweep.from < sweep.to) ||
      !std::isfinite(sweep.to - sweep.from)) {
    throw UsageError{"the sweep must be KEY=FROM..TO with FROM below TO, as in R=20..60, not '" +
                     text + "'"};
  }
  // The other keys may take fractional bounds; the checks below are for M alone.
  if (sweep.key != SweptKey::M) return;
  if (sweep.from != std::floor(sweep.from) || sweep.to != std::floor(sweep.to)) {
    throw UsageError{"M is swept over whole numbers: FROM and TO must be whole, not '" + text +
                     "'"};
  }
  if (const auto problem = modulusProblem(sweep.from)) {
    throw UsageError{"the sweep's M of " + shortestText(sweep.from) + " " + problem->what()};
  }
}

OrbitValue valueArgument(const BatchArguments& arguments) {
  if (!arguments.has("--of")) return OrbitValue::X;
  const std::string& text = arguments.value("--of");
  if (text == "x") return OrbitValue::X;
  if (text == "d1") return OrbitValue::D1;
  throw UsageError{"--of must be x or d1, not '" + text + "'"};
}

std::string keyName(SweptKey key) {
  // With no default case, a compiler can warn about a SweptKey that has no name here.
  switch (key) {
    case SweptKey::R: return "R";
    case SweptKey::B: return "B";
    case SweptKey::D: return "D";
    case SweptKey::M: return "M";
  }
  return "";
}

// The progress of all columns on the progress line.
class OrbitProgress final : public OrbitObserver {
 public:
  // Keeps only a reference, so the line must outlive this observer.
  explicit OrbitProgress(StepProgress& line) : line_(line) {}
  void stepsTaken(std::uint64_t done, std::uint64_t total) override {
    line_.show("orbit", done, total);
  }

 private:
  StepProgress& line_;
};

OrbitAxes axesOf(const OrbitSweep& sweep, const KeySet& keys) {
  OrbitAxes axes;
  axes.keyName = keyName(sweep.key);
  // The ends are the values of the first and last columns as sweptValue gives them, so the labels
  // agree with what the columns stand for.
  axes.keyFrom = sweptValue(sweep, 0);
  axes.keyTo = sweptValue(sweep, sweep.columns - 1);
  axes.keyWhole = sweep.key == SweptKey::M;
  if (sweep.of == OrbitValue::X) {
    axes.valueName = "X / M";
    axes.valueLow = 0;
    axes.valueHigh = 1;
  } else {
    axes.valueName = "d1";
    // Half a unit is added at both ends so that each whole number sits in the middle of its own
    // strip: with 4 bins the axis runs from 0.5 to 4.5, and the value 1 covers 0.5 to 1.5.
    axes.valueLow = 0.5;
    axes.valueHigh = static_cast<double>(orbitBins(sweep, keys)) + 0.5;
    axes.valueWhole = true;
  }
  // With x swept over R, ends of 20 and 60, 500 steps and 100 skipped, this reads "X / M against R
  // from 20 to 60: 500 steps a column after 100".
  axes.caption = axes.valueName + " against " + axes.keyName + " from " +
                 shortestText(axes.keyFrom) + " to " + shortestText(axes.keyTo) + ": " +
                 groupedDigits(sweep.steps) + " steps a column after " + groupedDigits(sweep.skip);
  return axes;
}

}  // namespace

int RunOrbitSubcommand(const BatchArguments& arguments, BatchHost& host) {
  TextOutput& err = host.err;
  OrbitSweep sweep;
  readSweep(arguments.value("--sweep"), sweep);
  sweep.of = valueArgument(arguments);
  sweep.columns =
      wholeArgument(arguments, "--columns", "the columns", kLeastSide, kMostSide, kDefaultColumns);
  const auto rows = static_cast<int>(
      wholeArgument(arguments, "--rows", "the rows", kLeastSide, kMostSide, kDefaultRows));
  // One number sets both the picture's height and the bins asked for in a column.
  sweep.bins = static_cast<std::size_t>(rows);
  sweep.skip = wholeArgument(arguments, "--skip", "the skipped steps", 0, kMostSteps, kDefaultSkip);
  sweep.steps = wholeArgument(arguments, "--steps", "the steps", 1, kMostSteps, kDefaultSteps);
  // hardware_concurrency may return 0 when the count is unknown; the maximum turns that into one
  // job.
  const std::size_t jobs = wholeArgument(arguments, "--jobs", "the jobs", 1, kMostJobs,
                                         std::max(1u, std::thread::hardware_concurrency()));
  const std::string& keyFile = arguments.value("--keys");
  const std::string& output = arguments.positionals[0];
  // A picture is never anything to read on a screen: there is no forcing it.
  if (writesToTerminal(output, host)) throw binaryOnTerminal(false);

  const std::unique_ptr<WarmedUpKeys> loaded = loadWarmedUpKeys(keyFile);
  // A reference into what `loaded` owns, so `loaded` must stay alive as long as the keys are used.
  const KeySet& keys = loaded->keys;
  // The lambda confines the progress line to the tracing: it is destroyed before the picture is
  // written or a warning goes to the same stream.
  const OrbitDiagram diagram = [&] {
    StepProgress line(host.errIsTerminal ? &err : nullptr, "steps");
    OrbitProgress progress(line);
    return traceOrbits(keys, sweep, jobs, progress);
  }();
  const GreyPicture picture = drawOrbitPicture(diagram, rows, axesOf(sweep, keys));
  // Tracing and encoding are finished by now, so a failure in either leaves the output unwritten.
  writeBatchOutput(output, encodeGreyPng(picture), host, oneFileRules(arguments, *loaded));
  if (diagram.outside > 0) {
    // The range named follows the value drawn: X is shown as a share of M, while d1 counts from 1
    // to the block size.
    err << "morvathelin: warning: " << groupedDigits(diagram.outside) << " values lay outside "
        << (sweep.of == OrbitValue::X ? "0 to 1" : "1 to " + shortestText(keys.BlockSize))
        << " and have no mark\n";
  }
  if (!diagram.failedColumns.empty()) {
    const std::string key = keyName(sweep.key);
    // front and back are read as the first and last blank columns, which relies on the list being
    // in column order. With a single blank column both name the same key value.
    err << "morvathelin: warning: " << countOf(diagram.failedColumns.size(), "column")
        << (diagram.failedColumns.size() == 1 ? " is" : " are") << " blank (the first at " << key
        << " " << shortestText(sweptValue(sweep, diagram.failedColumns.front())) << ", the last at "
        << key << " " << shortestText(sweptValue(sweep, diagram.failedColumns.back()))
        << "): a step overflowed under their keys\n";
  }
  return 0;
}

}  // namespace morv

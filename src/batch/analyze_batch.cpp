#include "batch/analyze_batch.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/batch_io.h"
#include "batch/batch_messages.h"
#include "batch/json_line.h"
#include "batch/step_progress.h"
#include "batch/warmed_up_keys.h"
#include "common/failure.h"
#include "text/number_text.h"
#include "text/report_numbers.h"
#include "text/shown_name.h"

namespace morv {

namespace {

// The rows of a text histogram: at most this many, each for a run of positions.
constexpr std::size_t kHistogramRows = 16;
constexpr std::size_t kHistogramWidth = 50;

std::string percent(double share) { return fixedDecimals(share * 100, 1) + " %"; }

// A p-value as the report shows it: to three significant digits, in the exponent form below
// 0.001, and 0 where the tail is below the least normal double.
std::string pValueText(double p) {
  std::array<char, 64> text{};
  const auto format =
      p != 0 && p < 0.001 ? std::chars_format::scientific : std::chars_format::general;
  const auto end = std::to_chars(text.data(), text.data() + text.size(), p, format, 3).ptr;
  return std::string(text.data(), end);
}

std::string spreadLine(std::string_view name, const PositionSpread& spread) {
  std::string line = std::string(name) + ": " + groupedDigits(spread.occurring) + " of " +
                     groupedDigits(spread.positions) + " positions, the most frequent " +
                     percent(spread.topShare);
  if (spread.evenness) {
    line += "; chi-square " + fixedDecimals(spread.evenness->statistic, 1) + " (" +
            groupedDigits(static_cast<std::size_t>(spread.evenness->degrees)) + " degrees), p " +
            pValueText(spread.evenness->pValue);
  }
  return line;
}

// The counts in at most kHistogramRows rows of runs of positions, each a bar scaled to the
// fullest row and its share.
std::string histogram(std::string_view name, const PositionCounts& counts) {
  const std::vector<std::uint64_t>& all = counts.counts();
  const std::size_t run = (all.size() + kHistogramRows - 1) / kHistogramRows;
  std::vector<std::uint64_t> rows;
  std::uint64_t draws = 0;
  for (std::size_t at = 0; at < all.size(); at += run) {
    std::uint64_t sum = 0;
    for (std::size_t i = at; i < std::min(all.size(), at + run); ++i) sum += all[i];
    rows.push_back(sum);
    draws += sum;
  }
  const std::uint64_t fullest = rows.empty() ? 0 : *std::max_element(rows.begin(), rows.end());
  const std::size_t labelWidth = std::to_string(all.size()).size() * (run > 1 ? 2 : 1) + 1;
  std::string text = std::string(name) + ":\n";
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const std::size_t first = row * run + 1;
    const std::size_t last = std::min(all.size(), first + run - 1);
    std::string label = std::to_string(first);
    if (last != first) label += "-" + std::to_string(last);
    const std::size_t bar = fullest == 0
                                ? 0
                                : static_cast<std::size_t>(static_cast<double>(kHistogramWidth) *
                                                           static_cast<double>(rows[row]) /
                                                           static_cast<double>(fullest));
    text +=
        "  " + std::string(labelWidth - label.size(), ' ') + label + " " + std::string(bar, '#') +
        std::string(kHistogramWidth - bar + 1, ' ') +
        (draws == 0 ? "" : percent(static_cast<double>(rows[row]) / static_cast<double>(draws))) +
        "\n";
  }
  return text;
}

std::string textReport(const std::string& keyFile, const KeySet& keys,
                       const StreamAnalysis& analysis, bool histograms) {
  const NegativeStreamCounts& errors = analysis.errors;
  const std::uint64_t flips = analysis.d2Zeros + analysis.d2Ones;
  std::string text = "Keys: " + shownName(keyFile) + " (blocks of " +
                     numberTextBare(keys.BlockSize) + " bytes, " + (keys.eightBits() ? "8" : "7") +
                     " bits)\n";
  text += "Steps: " + groupedDigits(analysis.steps) + " after the warm-up\n";
  text += "Cycle: " + cycleText(analysis) + "\n";
  text += "Negative stream errors: X " + groupedDigits(static_cast<std::size_t>(errors.errorsX())) +
          " Y " + groupedDigits(static_cast<std::size_t>(errors.errorsY())) + " Z " +
          groupedDigits(static_cast<std::size_t>(errors.errorsZ())) + "\n";
  const PositionSpread d1 = spreadOf(analysis.d1);
  const PositionSpread d3 = spreadOf(analysis.d3);
  text += spreadLine("d1", d1) + "\n" + spreadLine("d3", d3) + "\n";
  text +=
      "d2: 1 in " +
      (flips == 0 ? std::string("none")
                  : percent(static_cast<double>(analysis.d2Ones) / static_cast<double>(flips))) +
      " of the draws\n";
  if (histograms) text += "\n" + histogram("d1", analysis.d1) + histogram("d3", analysis.d3);
  const std::vector<std::string> findings = analysisFindings(analysis);
  text += "\n";
  if (findings.empty()) text += "Found no weakness in these steps.\n";
  for (const std::string& finding : findings) text += "Finding: " + finding + "\n";
  return text;
}

// The chi-square test's keys, null without a test.
void setEvenness(Json& json, const std::optional<ChiSquareTest>& evenness, bool withDegrees) {
  json["chi_square"] = evenness ? jsonNumber(evenness->statistic) : Json(nullptr);
  if (withDegrees) json["degrees"] = evenness ? jsonNumber(evenness->degrees) : Json(nullptr);
  json["p_value"] = evenness ? jsonNumber(evenness->pValue) : Json(nullptr);
}

Json jsonSpread(const PositionCounts& counts) {
  const PositionSpread spread = spreadOf(counts);
  Json json;
  json["positions"] = spread.positions;
  json["occurring"] = spread.occurring;
  json["top_share"] = jsonNumber(spread.topShare);
  json["fewest_for_90_percent"] = spread.fewestForMost;
  json["their_share"] = jsonNumber(spread.fewestShare);
  setEvenness(json, spread.evenness, true);
  json["below"] = counts.below();
  json["above"] = counts.above();
  json["counts"] = counts.counts();
  return json;
}

Json jsonReport(const StreamAnalysis& analysis) {
  const NegativeStreamCounts& errors = analysis.errors;
  Json json;
  json["bound"] = analysis.bound;
  json["steps"] = analysis.steps;
  if (analysis.cycle) {
    const StreamCycle& cycle = *analysis.cycle;
    json["cycle"] = {{"tail", cycle.tail},
                     {"period", cycle.period},
                     {"period_bytes", bytesOfSteps(analysis, cycle.period)},
                     {"repeat_bytes", bytesOfSteps(analysis, cycle.tail + cycle.period)}};
  } else {
    json["cycle"] = nullptr;
  }
  json["negative_stream_errors"] = {{"x", jsonNumber(errors.errorsX())},
                                    {"y", jsonNumber(errors.errorsY())},
                                    {"z", jsonNumber(errors.errorsZ())},
                                    {"total", jsonNumber(errors.total())}};
  json["d1"] = jsonSpread(analysis.d1);
  json["d3"] = jsonSpread(analysis.d3);
  Json d2;
  d2["zeros"] = analysis.d2Zeros;
  d2["ones"] = analysis.d2Ones;
  setEvenness(d2, flipEvenness(analysis), false);
  json["d2"] = std::move(d2);
  json["findings"] = analysisFindings(analysis);
  return json;
}

}  // namespace

std::uint64_t analysisSteps(const BatchArguments& arguments, std::uint64_t byDefault) {
  if (!arguments.has("--steps")) return byDefault;
  const std::string& value = arguments.value("--steps");
  std::uint64_t steps = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), steps);
  if (error != std::errc() || end != value.data() + value.size() || steps == 0) {
    throw UsageError{"the steps must be a whole number of 1 or more, not '" + value + "'"};
  }
  return steps;
}

std::string cycleText(const StreamAnalysis& analysis) {
  if (!analysis.cycle) return "none within " + groupedDigits(analysis.bound) + " steps";
  const StreamCycle& cycle = *analysis.cycle;
  return "tail " + groupedDigits(cycle.tail) + " and period " + groupedDigits(cycle.period) +
         " steps (a period of " + countOf(bytesOfSteps(analysis, cycle.period), "byte") +
         " of plaintext)";
}

int RunAnalyzeSubcommand(const BatchArguments& arguments, BatchHost& host) {
  const std::uint64_t steps = analysisSteps(arguments);
  const std::string& keyFile = arguments.value("--keys");
  const std::unique_ptr<WarmedUpKeys> loaded = loadWarmedUpKeys(keyFile);
  // The report goes to standard output, which must not be the key file.
  prepareStandardOutput(host, oneFileRules(arguments, *loaded));
  std::optional<StreamAnalysis> analysis;
  {
    StepProgress progress(host.errIsTerminal ? &host.err : nullptr);
    try {
      analysis = analyzeStream(loaded->generator, loaded->keys, steps, &progress);
    } catch (const Failure& failure) {
      throw keyFailure(keyFile, failure);
    }
  }
  host.out << (arguments.has("--json")
                   ? jsonLine(jsonReport(*analysis), !host.outIsUtf8())
                   : textReport(keyFile, loaded->keys, *analysis, host.outIsTerminal));
  flushStandardOutput(host.out);
  return 0;
}

}  // namespace morv

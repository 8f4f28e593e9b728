/*
 * Turns the analysis of one key set's generator stream into a text report or a JSON object, and
 * runs the subcommand that prints either. The subcommand checks its options, loads and warms up
 * the keys, and hands the generator to analyzeKeys, which gathers the stream's figures and, on
 * request, the sensitivity to one key. That result then goes to textReport or to analysisJson,
 * which draw on the same figures, so a figure added to one is likely wanted in the other. Tests
 * that could not be made travel as empty optionals: the text gives a reason or "none", the JSON
 * writes null.
 */
#include "batch/analyze_batch.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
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
#include "cipher/cipher_block_size.h"
#include "cipher/file_cipher.h"
#include "common/failure.h"
#include "common/maths.h"
#include "text/number_text.h"
#include "text/report_numbers.h"
#include "text/shown_name.h"

namespace morv {

namespace {

// The rows of a text histogram: at most this many, each for a run of positions.
constexpr std::size_t kHistogramRows = 16;
// The length in characters of the fullest row's bar. The padding after a bar is this width less
// the bar, unsigned, so no bar may be longer.
constexpr std::size_t kHistogramWidth = 50;

// Takes a fraction of one, not a percentage: 0.1234 gives "12.3 %".
std::string percent(double share) { return fixedDecimals(share * 100, 1) + " %"; }

// A p-value as the report shows it: to three significant digits, in the exponent form below
// 0.001, and 0 where the tail is below the least normal double.
std::string pValueText(double p) {
  std::array<char, 64> text{};
  // Zero is kept out of the exponent form so that it shows as a plain 0.
  const auto format =
      p != 0 && p < 0.001 ? std::chars_format::scientific : std::chars_format::general;
  const auto end = std::to_chars(text.data(), text.data() + text.size(), p, format, 3).ptr;
  // to_chars writes no terminating zero, so the text is cut at the end pointer it returns.
  return std::string(text.data(), end);
}

// A chi-square test as the report says it, or why there is none: a single count of `noun`
// (nothing to test however many draws there are), or too few draws.
std::string testText(const std::optional<ChiSquareTest>& test, std::size_t counts = 2,
                     std::string_view noun = {}) {
  // The single count is tested first, since more draws would not help there and the message about
  // too few would mislead. Callers that leave `counts` at its default of 2 never reach this line,
  // so they need no noun.
  if (!test && counts < 2) return "one " + std::string(noun) + ", so no chi-square";
  if (!test) return "too few draws for a chi-square (under 5 expected in each count)";
  const auto degrees = static_cast<std::uint64_t>(test->degrees);
  return "chi-square " + fixedDecimals(test->statistic, 1) + " (" + countOf(degrees, "degree") +
         "), p " + pValueText(test->pValue);
}

// One line without its line end, which textReport adds; dependenceLines and flipLines end their
// own. Draws that fell outside the positions are told apart at the end, as below 1 or above the
// last position.
std::string spreadLine(std::string_view name, const PositionCounts& counts) {
  const PositionSpread spread = spreadOf(counts);
  std::string line = std::string(name) + ": " + groupedDigits(spread.occurring) + " of " +
                     groupedDigits(spread.positions) + " positions, the most frequent " +
                     percent(spread.topShare) + ", the fewest for 90 % " +
                     groupedDigits(spread.fewestForMost) + " (" + percent(spread.fewestShare) +
                     "); " + testText(spread.evenness, spread.positions, "position") +
                     "; below 1: " + groupedDigits(counts.below()) + ", above " +
                     groupedDigits(spread.positions) + ": " + groupedDigits(counts.above());
  return line;
}

// Two lines: the autocorrelation at each lag up to kMostLag, then the chi-square test of
// successive pairs of draws, made over ranges of positions, with Cramer's V for the strength of
// the dependence.
std::string dependenceLines(std::string_view name, const PositionCounts& counts) {
  const SerialCounts& serial = counts.serial();
  std::string line =
      std::string(name) + " autocorrelation, lags 1 to " + std::to_string(kMostLag) + ":";
  for (std::size_t lag = 1; lag <= kMostLag; ++lag) {
    // A lag without a coefficient prints "none" rather than being skipped, so that the nth entry
    // stays that of lag n.
    const auto r = serial.autocorrelation(lag);
    line += " " + (r ? fixedDecimals(*r, 4) : std::string("none"));
  }
  line += "\n" + std::string(name) + " successive pairs over " + countOf(serial.ranges(), "range") +
          " of positions: ";
  const auto pairs = successivePairTest(serial);
  if (pairs) {
    line += groupedDigits(pairs->pairs) + " pairs in " + groupedDigits(pairs->ranges) +
            " ranges with enough draws, " + testText(pairs->test) + ", Cramer's V " +
            fixedDecimals(cramersV(*pairs), 4);
  } else {
    // Without a pair test, the empty optional makes testText give the reason: "one range, so no
    // chi-square" when there is a single range, else too few draws.
    line += testText(std::nullopt, serial.ranges(), "range");
  }
  return line + "\n";
}

// Two lines on d2: how evenly it falls on 0 and 1, then its runs of one value. The percentage is
// the share of ones among zeros and ones together, so 30 zeros and 10 ones show 25.0 %. With
// neither it is left out, as the division would be 0 by 0.
std::string flipLines(const StreamAnalysis& analysis) {
  const std::uint64_t flips = analysis.d2Zeros + analysis.d2Ones;
  std::string text =
      "d2: 0 in " + groupedDigits(analysis.d2Zeros) + ", 1 in " + groupedDigits(analysis.d2Ones) +
      (flips == 0
           ? std::string()
           : " (" + percent(static_cast<double>(analysis.d2Ones) / static_cast<double>(flips)) +
                 ")") +
      "; " + testText(flipEvenness(analysis)) + "; below 0: " + groupedDigits(analysis.d2Below) +
      ", 2 or more (bits that decrypt as 0): " + groupedDigits(analysis.d2Above) + "\n";
  text += "d2 runs of one value: " + groupedDigits(analysis.d2Runs);
  // The expected number of runs is rounded to a whole one for reading; analysisJson keeps its
  // fraction.
  if (const auto runs = flipRuns(analysis)) {
    text += ", where independent draws give about " +
            groupedDigits(static_cast<std::uint64_t>(maths::llround(runs->expected))) + "; z " +
            fixedDecimals(runs->z, 2) + ", p " + pValueText(runs->pValue);
  } else {
    text += "; too few zeros or ones for the runs test (under " + groupedDigits(kLeastRunsEach) +
            " of either)";
  }
  return text + "\n";
}

// How a key's neighbour is one away.
const char* neighbourText(const KeySensitivity& sensitivity) {
  return sensitivity.oneMore ? "one more" : "the next double up";
}

// Tells how soon the draws part when one key moves to its neighbour, then the Lyapunov exponent.
// Either half can lack its value: draws that never part within the bound are said to be the same,
// and a missing exponent is "none".
std::string sensitivityLine(const KeySensitivity& sensitivity) {
  std::string line = "Sensitivity to " + sensitivity.key + ", its neighbour " +
                     neighbourText(sensitivity) + ": the draws ";
  if (sensitivity.firstDifference) {
    line += "first differ at step " + groupedDigits(*sensitivity.firstDifference) +
            " from the keys (the warm-up takes " + groupedDigits(sensitivity.warmUp) + "), " +
            countOf(sameDraws(sensitivity), "draw") + " of a file the same";
  } else {
    line += "are the same over the warm-up and " + groupedDigits(sensitivity.bound) + " steps";
  }
  line += "; Lyapunov exponent over " + groupedDigits(sensitivity.lyapunovSteps) + " steps: ";
  if (sensitivity.lyapunov) {
    // Dividing by the natural logarithm of 2 turns the exponent into bits a step: 0.6931 shows as
    // 1.000 bits.
    line += fixedDecimals(*sensitivity.lyapunov, 4) + " a step (" +
            fixedDecimals(*sensitivity.lyapunov / std::log(2.0), 3) + " bits)";
  } else {
    line += "none";
  }
  return line + "\n";
}

// The counts in at most kHistogramRows rows of runs of positions, each a bar scaled to the
// fullest row and its share.
std::string histogram(std::string_view name, const PositionCounts& counts) {
  const std::vector<std::uint64_t>& all = counts.counts();
  // Rounded up, so that the rows never exceed kHistogramRows: 100 positions give runs of 7 and 15
  // rows, the last holding only 99 and 100. Up to 16 positions get a row each. With no positions
  // the run is 0, but the loop below then ends before its first step.
  const std::size_t run = (all.size() + kHistogramRows - 1) / kHistogramRows;
  std::vector<std::uint64_t> rows;
  std::uint64_t draws = 0;
  for (std::size_t at = 0; at < all.size(); at += run) {
    std::uint64_t sum = 0;
    // The bound is cut to the size because the last run may be shorter than the others.
    for (std::size_t i = at; i < std::min(all.size(), at + run); ++i) sum += all[i];
    rows.push_back(sum);
    draws += sum;
  }
  // max_element of an empty range gives its end, which must not be dereferenced.
  const std::uint64_t fullest = rows.empty() ? 0 : *std::max_element(rows.begin(), rows.end());
  // Room for the widest label: the digits of the last position, twice when a row spans a run, and
  // one for the dash. For 100 positions that is 7. No label is longer, so the unsigned subtraction
  // that pads it below cannot wrap.
  const std::size_t labelWidth = std::to_string(all.size()).size() * (run > 1 ? 2 : 1) + 1;
  std::string text = std::string(name) + ":\n";
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const std::size_t first = row * run + 1;
    const std::size_t last = std::min(all.size(), first + run - 1);
    std::string label = std::to_string(first);
    if (last != first) label += "-" + std::to_string(last);
    // The cast drops the fraction: a row of 3 against a fullest of 8 gets 18 of 50 characters. A
    // row with few draws may so have no bar at all, though its share still shows.
    const std::size_t bar = fullest == 0
                                ? 0
                                : static_cast<std::size_t>(static_cast<double>(kHistogramWidth) *
                                                           static_cast<double>(rows[row]) /
                                                           static_cast<double>(fullest));
    // Bar and padding together always take kHistogramWidth + 1 characters, which lines the shares
    // up in one column. A share is of the draws counted in the rows, and is left out when there
    // are none.
    text +=
        "  " + std::string(labelWidth - label.size(), ' ') + label + " " + std::string(bar, '#') +
        std::string(kHistogramWidth - bar + 1, ' ') +
        (draws == 0 ? "" : percent(static_cast<double>(rows[row]) / static_cast<double>(draws))) +
        "\n";
  }
  return text;
}

// Builds the whole report as one string. The sensitivity appears only when it was measured, and
// the findings are drawn from the stream alone, so the sensitivity adds none.
std::string textReport(const std::string& keyFile, const KeySet& keys, const KeyAnalysis& analysis,
                       bool histograms) {
  const StreamAnalysis& stream = analysis.stream;
  const NegativeStreamCounts& errors = stream.errors;
  std::string text = "Keys: " + shownName(keyFile) + " (blocks of " +
                     numberTextBare(keys.BlockSize) + " bytes, " + (keys.eightBits() ? "8" : "7") +
                     " bits)\n";
  text += "Steps: " + groupedDigits(stream.steps) + " after the warm-up, of at most " +
          groupedDigits(stream.bound) + "\n";
  text += "Cycle: " + cycleText(analysis) + "\n";
  text += "Negative stream errors: X " + groupedDigits(static_cast<std::size_t>(errors.errorsX())) +
          " Y " + groupedDigits(static_cast<std::size_t>(errors.errorsY())) + " Z " +
          groupedDigits(static_cast<std::size_t>(errors.errorsZ())) + ", " +
          groupedDigits(static_cast<std::size_t>(errors.total())) + " in all\n";
  text += spreadLine("d1", stream.d1) + "\n" + dependenceLines("d1", stream.d1);
  text += spreadLine("d3", stream.d3) + "\n" + dependenceLines("d3", stream.d3);
  text += flipLines(stream);
  if (analysis.sensitivity) text += sensitivityLine(*analysis.sensitivity);
  if (histograms) text += "\n" + histogram("d1", stream.d1) + histogram("d3", stream.d3);
  const std::vector<std::string> findings = analysisFindings(stream);
  text += "\n";
  if (findings.empty()) text += "Found no weakness in these steps.\n";
  for (const std::string& finding : findings) text += "Finding: " + finding + "\n";
  return text;
}

// The chi-square test's keys, null without a test.
void setEvenness(Json& json, const std::optional<ChiSquareTest>& evenness, bool withDegrees) {
  // Each key is written even without a test, so a reader of the JSON finds the same keys whatever
  // the keys gave.
  json["chi_square"] = evenness ? jsonNumber(evenness->statistic) : Json(nullptr);
  if (withDegrees) json["degrees"] = evenness ? jsonNumber(evenness->degrees) : Json(nullptr);
  json["p_value"] = evenness ? jsonNumber(evenness->pValue) : Json(nullptr);
}

// The JSON counterpart of spreadLine and dependenceLines, for d1 and d3 alike. It also writes the
// full list of counts, one for each position, where the text groups them into histogram rows.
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
  const SerialCounts& serial = counts.serial();
  Json correlations = Json::array();
  for (std::size_t lag = 1; lag <= kMostLag; ++lag) {
    const auto r = serial.autocorrelation(lag);
    // Null holds the place of a lag without a coefficient, so that element 0 is always lag 1.
    correlations.push_back(r ? jsonNumber(*r) : Json(nullptr));
  }
  json["autocorrelation"] = std::move(correlations);
  const auto pairs = successivePairTest(serial);
  Json pairJson;
  // The number of ranges is known without a test; the other keys of the pairs are null when none
  // was made.
  pairJson["ranges"] = serial.ranges();
  pairJson["kept"] = pairs ? Json(pairs->ranges) : Json(nullptr);
  pairJson["pairs"] = pairs ? Json(pairs->pairs) : Json(nullptr);
  setEvenness(pairJson, pairs ? std::optional(pairs->test) : std::nullopt, true);
  pairJson["cramers_v"] = pairs ? jsonNumber(cramersV(*pairs)) : Json(nullptr);
  json["pairs"] = std::move(pairJson);
  return json;
}

// Null when no sensitivity was asked for. "unit" stands for a neighbour one more than the key,
// "ulp" for the next double up.
Json jsonSensitivity(const std::optional<KeySensitivity>& sensitivity) {
  if (!sensitivity) return nullptr;
  Json json;
  json["key"] = sensitivity->key;
  json["neighbour"] = sensitivity->oneMore ? "unit" : "ulp";
  json["warm_up"] = sensitivity->warmUp;
  json["bound"] = sensitivity->bound;
  json["first_difference"] =
      sensitivity->firstDifference ? Json(*sensitivity->firstDifference) : Json(nullptr);
  json["same_draws"] = sameDraws(*sensitivity);
  json["lyapunov_steps"] = sensitivity->lyapunovSteps;
  json["lyapunov"] = sensitivity->lyapunov ? jsonNumber(*sensitivity->lyapunov) : Json(nullptr);
  return json;
}

}  // namespace

std::uint64_t analysisSteps(const BatchArguments& arguments, std::uint64_t byDefault) {
  if (!arguments.has("--steps")) return byDefault;
  const std::string& value = arguments.value("--steps");
  std::uint64_t steps = 0;
  // from_chars takes neither leading spaces nor a sign here, and fails on an empty value or one
  // too large for 64 bits. It stops quietly at the first character that is no digit, as in "10x",
  // so the end must be compared too.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), steps);
  if (error != std::errc() || end != value.data() + value.size() || steps == 0) {
    throw UsageError{"the steps must be a whole number of 1 or more, not '" + value + "'"};
  }
  return steps;
}

// Without a cycle, the bound is told in bytes of plaintext and, where known, set against the most
// steps one file can draw, which shows whether the search went as far as a file can reach.
std::string cycleText(const KeyAnalysis& analysis) {
  const StreamAnalysis& stream = analysis.stream;
  if (!stream.cycle) {
    std::string text = "none within " + groupedDigits(stream.bound) + " steps (the draws of " +
                       countOf(bytesOfSteps(stream, stream.bound), "byte") + " of plaintext";
    if (analysis.mostFileSteps) {
      text += ", where a file holds at most " + groupedDigits(kPlaintextMaxBytes) + " and draws " +
              groupedDigits(*analysis.mostFileSteps) + " steps with its pad text";
    }
    return text + ")";
  }
  // The draws start to repeat after the tail and one period: a tail of 152,352 and a period of
  // 138,930 repeat from 291,282 steps on.
  const StreamCycle& cycle = *stream.cycle;
  return "tail " + groupedDigits(cycle.tail) + " and period " + groupedDigits(cycle.period) +
         " steps (a period of " + countOf(bytesOfSteps(stream, cycle.period), "byte") +
         " of plaintext, the tail and a period " +
         countOf(bytesOfSteps(stream, cycle.tail + cycle.period), "byte") + ")";
}

KeyAnalysis analyzeKeys(const KeySet& keys, ChaosGenerator& warmedUp, std::uint64_t steps,
                        std::optional<std::string_view> sensitivityKey,
                        CycleSearchObserver* observer) {
  // The search moves the caller's generator on, so it is no longer at its warmed-up state
  // afterwards.
  KeyAnalysis analysis{analyzeStream(warmedUp, keys, steps, observer), std::nullopt, std::nullopt};
  // The block size is checked first because mostFileSteps is only asked for keys that the cipher
  // takes; for others the field stays empty and the analysis goes on.
  if (!cipherBlockSizeProblem(keys)) analysis.mostFileSteps = mostFileSteps(keys);
  if (sensitivityKey) {
    // Starts from the keys, not from the generator, which the search above has used. A `steps`
    // below kLyapunovSteps shortens the exponent's run as well.
    analysis.sensitivity =
        measureSensitivity(keys, *sensitivityKey, steps, std::min(steps, kLyapunovSteps));
  }
  return analysis;
}

Json analysisJson(const KeyAnalysis& analysis) {
  const StreamAnalysis& stream = analysis.stream;
  const NegativeStreamCounts& errors = stream.errors;
  Json json;
  json["bound"] = stream.bound;
  json["bound_bytes"] = bytesOfSteps(stream, stream.bound);
  json["most_file_steps"] = analysis.mostFileSteps ? Json(*analysis.mostFileSteps) : Json(nullptr);
  json["steps"] = stream.steps;
  if (stream.cycle) {
    const StreamCycle& cycle = *stream.cycle;
    // Two spans in bytes: one period alone, and the tail with a period, which is the length before
    // the draws repeat.
    json["cycle"] = {{"tail", cycle.tail},
                     {"period", cycle.period},
                     {"period_bytes", bytesOfSteps(stream, cycle.period)},
                     {"repeat_bytes", bytesOfSteps(stream, cycle.tail + cycle.period)}};
  } else {
    json["cycle"] = nullptr;
  }
  json["negative_stream_errors"] = {{"x", jsonNumber(errors.errorsX())},
                                    {"y", jsonNumber(errors.errorsY())},
                                    {"z", jsonNumber(errors.errorsZ())},
                                    {"total", jsonNumber(errors.total())}};
  json["d1"] = jsonSpread(stream.d1);
  json["d3"] = jsonSpread(stream.d3);
  Json d2;
  d2["zeros"] = stream.d2Zeros;
  d2["ones"] = stream.d2Ones;
  // d2 is tested without writing its degrees, unlike d1 and d3.
  setEvenness(d2, flipEvenness(stream), false);
  d2["below"] = stream.d2Below;
  d2["above"] = stream.d2Above;
  const auto runs = flipRuns(stream);
  // The count of runs is always given; what it is tested against is null when there are too few
  // zeros or ones.
  d2["runs"] = {{"runs", stream.d2Runs},
                {"expected", runs ? jsonNumber(runs->expected) : Json(nullptr)},
                {"z", runs ? jsonNumber(runs->z) : Json(nullptr)},
                {"p_value", runs ? jsonNumber(runs->pValue) : Json(nullptr)}};
  json["d2"] = std::move(d2);
  json["sensitivity"] = jsonSensitivity(analysis.sensitivity);
  json["findings"] = analysisFindings(stream);
  return json;
}

// The options are checked before the keys are loaded, and standard output is prepared before the
// analysis, so that a bad option or an output that is the key file is refused before the long
// search.
int RunAnalyzeSubcommand(const BatchArguments& arguments, BatchHost& host) {
  const std::uint64_t steps = analysisSteps(arguments);
  std::optional<std::string_view> sensitivityKey;
  if (arguments.has("--sensitivity")) {
    sensitivityKey = arguments.value("--sensitivity");
    if (generatorKey(*sensitivityKey) == nullptr) {
      throw UsageError{"the key of --sensitivity must be one of " +
                       std::string(kGeneratorKeyNames) + ", not '" + std::string(*sensitivityKey) +
                       "'"};
    }
  }
  const std::string& keyFile = arguments.value("--keys");
  const std::unique_ptr<WarmedUpKeys> loaded = loadWarmedUpKeys(keyFile);
  // The report goes to standard output, which must not be the key file.
  prepareStandardOutput(host, oneFileRules(arguments, *loaded));
  // Declared outside the block so that it outlives the progress display, whose scope ends before
  // the report is written.
  std::optional<KeyAnalysis> analysis;
  {
    // Without a terminal the progress gets a null stream.
    StepProgress progress(host.errIsTerminal ? &host.err : nullptr);
    try {
      analysis = analyzeKeys(loaded->keys, loaded->generator, steps, sensitivityKey, &progress);
    } catch (const Failure& failure) {
      // A failure while stepping does not know which file the keys came from, so it is thrown
      // again with the key file named.
      throw keyFailure(keyFile, failure);
    }
  }
  host.out << (arguments.has("--json")
                   ? jsonLine(analysisJson(*analysis), !host.outIsUtf8())
                   : textReport(keyFile, loaded->keys, *analysis, host.outIsTerminal));
  // Flushed here, so that output that cannot be written fails the run instead of returning 0.
  flushStandardOutput(host.out);
  return 0;
}

}  // namespace morv

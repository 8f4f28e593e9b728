/*
 * Takes a generator through one cycle search and, in the same pass, tallies the errors and derived
 * values of each step, so that the counts cover the steps the search took. The statistics are
 * worked out from those tallies afterwards: spread and serial dependence for d1 and d3, evenness
 * and runs for d2. analysisFindings turns them into lines of text, and where a line rests on a
 * p-value it also asks for an effect of a minimum size. The generator has to be warmed up for the
 * keys before analyzeStream gets it.
 */
#include "generator/key_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "common/maths.h"
#include "text/report_numbers.h"

namespace morv {

namespace {

// A share as a percentage with `decimals` decimals: "94.1".
std::string percent(double share, int decimals = 1) { return fixedDecimals(share * 100, decimals); }

// Sums the draws that landed on positions 1 to K. Those recorded as below or above are left out,
// so the shares in spreadOf are shares of the draws in range.
std::uint64_t drawsOf(const PositionCounts& counts) {
  std::uint64_t draws = 0;
  for (const std::uint64_t count : counts.counts()) draws += count;
  return draws;
}

// The line for an uneven spread of d1 or d3, if it is one.
std::optional<std::string> spreadFinding(const char* name, const PositionSpread& spread) {
  const std::string takes =
      std::string(name) + " takes " +
      (spread.occurring == spread.positions
           ? "all " + groupedDigits(spread.positions)
           : groupedDigits(spread.occurring) + " of " + groupedDigits(spread.positions)) +
      " positions";
  // Half the positions or fewer holding most draws is reported first: of 16 positions, 8 qualify
  // and 9 do not. The test for 0 keeps a value without draws from passing the comparison.
  if (spread.fewestForMost != 0 && 2 * spread.fewestForMost <= spread.positions) {
    return takes + ", " + groupedDigits(spread.fewestForMost) + " of them " +
           percent(spread.fewestShare, 0) + " % of the draws";
  }
  // A value with no draws in range also ends here, as 0 of its positions.
  if (spread.occurring < spread.positions) return takes;
  const double evenShare = 1 / static_cast<double>(spread.positions);
  // With 16 positions the even share is 6.25 %, so the top position must hold more than 9.375 % as
  // well as the p-value being small.
  if (spread.evenness && spread.evenness->pValue < kUnevenPValue &&
      spread.topShare > kUnevenTopShare * evenShare) {
    return takes + " unevenly: the most frequent " + percent(spread.topShare) +
           " % of the draws, where an even spread gives " + percent(evenShare) + " %";
  }
  return std::nullopt;
}

// The line for a strong dependence of d1 or d3 on the draws before, if there is one: the lag of
// the largest autocorrelation, else the pairs.
std::optional<std::string> dependenceFinding(const char* name, const SerialCounts& serial) {
  std::size_t strongest = 0;
  double largest = 0;
  for (std::size_t lag = 1; lag <= kMostLag; ++lag) {
    const auto r = serial.autocorrelation(lag);
    // Sizes are compared but the sign is kept for the report. On a tie the shorter lag stays, and
    // strongest remains 0 when no lag has a nonzero estimate.
    if (r && std::fabs(*r) > std::fabs(largest)) {
      largest = *r;
      strongest = lag;
    }
  }
  const auto p = autocorrelationPValue(largest, serial.draws());
  if (strongest != 0 && std::fabs(largest) >= kStrongDependence && p && *p < kUnevenPValue) {
    return std::string(name) + " follows the draws before it: its autocorrelation at lag " +
           std::to_string(strongest) + " is " + fixedDecimals(largest, 3);
  }
  // Correlation measures straight-line dependence, so pairs can still show one draw following
  // another where the autocorrelation is near 0.
  const auto pairs = successivePairTest(serial);
  if (pairs && pairs->test.pValue < kUnevenPValue && cramersV(*pairs) >= kStrongDependence) {
    return std::string(name) + " follows the draw before it: its successive pairs over " +
           groupedDigits(pairs->ranges) + " ranges of positions give a Cramer's V of " +
           fixedDecimals(cramersV(*pairs), 3);
  }
  return std::nullopt;
}

}  // namespace

PositionSpread spreadOf(const PositionCounts& counts) {
  PositionSpread spread;
  spread.positions = counts.counts().size();
  std::vector<std::uint64_t> sorted = counts.counts();
  std::sort(sorted.begin(), sorted.end(), std::greater<>());
  const std::uint64_t draws = drawsOf(counts);
  spread.occurring = static_cast<std::size_t>(
      std::count_if(sorted.begin(), sorted.end(), [](std::uint64_t c) { return c != 0; }));
  spread.evenness = chiSquareAgainstEven(counts.counts());
  // Leaves before a share would divide by 0. Past this point there is at least one position, which
  // sorted.front() needs.
  if (draws == 0) return spread;
  const auto share = [draws](std::uint64_t part) {
    return static_cast<double>(part) / static_cast<double>(draws);
  };
  spread.topShare = share(sorted.front());
  std::uint64_t covered = 0;
  // Taking the largest counts first gives the fewest positions. Counts of 50, 30, 15 and 5 cover
  // 0.5, 0.8, then 0.95, so the answer is 3 positions with a share of 0.95.
  for (const std::uint64_t count : sorted) {
    covered += count;
    ++spread.fewestForMost;
    if (share(covered) >= kMostDrawsShare) break;
  }
  spread.fewestShare = share(covered);
  return spread;
}

std::size_t blockPositions(const KeySet& keys) {
  const double size = std::ceil(keys.BlockSize);
  // The negated test sends NaN to 1 too. A size of 7.2 gives 8.
  if (!(size >= 1)) return 1;
  return size >= 8192 ? 8192 : static_cast<std::size_t>(size);
}

StreamAnalysis analyzeStream(ChaosGenerator& generator, const KeySet& keys, std::uint64_t bound,
                             CycleSearchObserver* observer) {
  StreamAnalysis analysis(blockPositions(keys));
  analysis.bound = bound;
  analysis.bitsPerByte = keys.eightBits() ? 8 : 7;
  // Copied before the search moves the generator on, because the tail is counted from the state
  // the stream began in.
  const ChaosGenerator start = generator;
  int lastFlip = 2;
  const PeriodSearch search = searchPeriod(
      generator, bound,
      [&analysis, &lastFlip ](const ChaosGenerator& stepped) __attribute__((always_inline)) {
        analysis.errors.record(stepped);
        analysis.d1.record(stepped.d1());
        analysis.d3.record(stepped.d3());
        // Without a branch: d2 is 0 or 1 as a coin falls, and a branch on it would be mispredicted
        // at every other step.
        const double flip = stepped.d2();
        // Exactly one of the four counts grows at each step, so together they add up to the steps.
        const bool zero = flip == 0;
        const bool one = flip == 1;
        const bool below = flip < 0;
        analysis.d2Zeros += zero;
        analysis.d2Ones += one;
        analysis.d2Below += below;
        analysis.d2Above += !(zero | one | below);
        // A run starts at each change between the zeros and ones, and at the first of them
        // (lastFlip starts at 2).
        const int value = one;
        // Draws of 0, 0, 1, 5, 1, 0 make 3 runs: the 5 neither starts a run nor changes lastFlip,
        // so the 1 after it continues the run before it.
        analysis.d2Runs += (zero | one) & (value != lastFlip);
        lastFlip = (zero | one) ? value : lastFlip;
      },
      observer);
  analysis.steps = search.steps;
  if (search.period) {
    analysis.cycle = StreamCycle{measureTail(start, *search.period, search.tailAtMost, observer),
                                 *search.period};
  }
  return analysis;
}

std::uint64_t bytesOfSteps(const StreamAnalysis& analysis, std::uint64_t steps) {
  // The division drops an unfinished byte: 100 steps at 7 bits give 14.
  return steps / static_cast<std::uint64_t>(analysis.bitsPerByte);
}

std::optional<ChiSquareTest> flipEvenness(const StreamAnalysis& analysis) {
  const std::array<std::uint64_t, 2> flips{analysis.d2Zeros, analysis.d2Ones};
  return chiSquareAgainstEven(flips);
}

std::optional<RunsTest> flipRuns(const StreamAnalysis& analysis) {
  return runsTest(analysis.d2Zeros, analysis.d2Ones, analysis.d2Runs);
}

std::optional<double> autocorrelationPValue(double correlation, std::uint64_t draws) {
  if (draws == 0) return std::nullopt;
  // For a correlation of 0.1 over 200 draws this is erfc(0.1 x 10) = erfc(1), about 0.157.
  return maths::erfc(std::fabs(correlation) * maths::sqrt(static_cast<double>(draws) / 2));
}

double cramersV(const PairTest& pairs) {
  // Either case would make the divisor below 0.
  if (pairs.pairs == 0 || pairs.ranges < 2) return 0;
  // A statistic of 90 from 1000 pairs over 10 ranges gives the root of 90 / 9000, which is 0.1.
  return maths::sqrt(pairs.test.statistic /
                     (static_cast<double>(pairs.pairs) * static_cast<double>(pairs.ranges - 1)));
}

std::vector<std::string> analysisFindings(const StreamAnalysis& analysis) {
  std::vector<std::string> findings;
  if (analysis.cycle) {
    // The draws first come round again after the tail and one period: a file that takes more
    // steps than that meets table draws it has met before.
    const StreamCycle& cycle = *analysis.cycle;
    findings.push_back("the stream repeats every " + groupedDigits(cycle.period) +
                       " steps after a tail of " + groupedDigits(cycle.tail) +
                       ": a file of more than about " +
                       groupedDigits(bytesOfSteps(analysis, cycle.tail + cycle.period)) +
                       " bytes reuses its table draws");
  }
  const NegativeStreamCounts& errors = analysis.errors;
  if (errors.errorsFound()) {
    // One step can add up to three errors, so the percentage is errors per step and not the share
    // of steps affected.
    findings.push_back(groupedDigits(static_cast<std::uint64_t>(errors.total())) +
                       " negative stream errors in " + groupedDigits(analysis.steps) + " steps (" +
                       percent(errors.total() / errors.iterations(), 4) +
                       " %): the engines force those values up to their bounds");
  }
  for (const auto& [name, counts] :
       {std::pair{"d1", &analysis.d1}, std::pair{"d3", &analysis.d3}}) {
    // The two checks are independent, so one value can give both lines.
    if (const auto line = spreadFinding(name, spreadOf(*counts))) findings.push_back(*line);
    if (const auto line = dependenceFinding(name, counts->serial())) findings.push_back(*line);
  }
  const std::uint64_t flips = analysis.d2Zeros + analysis.d2Ones;
  if (const auto evenness = flipEvenness(analysis); evenness && evenness->pValue < kUnevenPValue) {
    const double ones = static_cast<double>(analysis.d2Ones) / static_cast<double>(flips);
    // Only a share outside 45 to 55 % is reported, however small the p-value.
    if (std::abs(ones - 0.5) > 0.05) {
      findings.push_back("d2 is 1 in " + percent(ones) + " % of the draws, not about half");
    }
  }
  if (const auto runs = flipRuns(analysis); runs && runs->pValue < kUnevenPValue) {
    const auto got = static_cast<double>(analysis.d2Runs);
    // The gap is relative: with 1000 runs expected, 940 is reported and 960 is not.
    if (std::abs(got / runs->expected - 1) > 0.05) {
      findings.push_back("d2 comes in " + groupedDigits(analysis.d2Runs) +
                         " runs of one value, where independent draws give about " +
                         groupedDigits(static_cast<std::uint64_t>(maths::llround(runs->expected))));
    }
  }
  // No threshold applies here: a single such draw gives the line.
  if (analysis.d2Above != 0) {
    findings.push_back(groupedDigits(analysis.d2Above) + " of " + groupedDigits(analysis.steps) +
                       " draws give d2 of 2 or more: bits that decrypt as 0, whatever they were");
  }
  return findings;
}

}  // namespace morv

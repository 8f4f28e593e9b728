#include "generator/number_stream.h"

#include <cmath>
#include <utility>

#include "common/failure.h"
#include "common/maths.h"
#include "common/whole_number.h"
#include "generator/warm_up.h"
#include "text/number_text.h"

namespace morv {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kFormFeed = "\f";
constexpr std::string_view kPageHeading =
    "     Number         Raw X         Raw Y         Raw Z     Page #";
constexpr std::string_view kListHeading = "     Number         Raw X         Raw Y         Raw Z";
constexpr std::string_view kListRule =
    " ==========================================================";
static_assert(kPageHeading.size() == 64 && kListHeading.size() == 53 && kListRule.size() == 59);

constexpr int kFirstPageLines = 58;
constexpr int kPageLines = 60;
constexpr int kCountdownEvery = 100;
constexpr double kSecondWarmUpOffset = 101;

std::string twoDigits(long long value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// The two lines that open a file: how many of what it holds, then when it was written. The two
// forms word the sentence differently and break it in different places, hence the two texts
// around the line end.
std::string fileHeading(double amount, std::string_view restOfFirstLine,
                        std::string_view startOfSecondLine, const StreamStamp& stamp) {
  std::string heading(" Following Are");
  heading += numberPrintForm(amount);
  heading += restOfFirstLine;
  heading += kLineEnd;
  heading += startOfSecondLine;
  heading += stamp.timeOfDay;
  heading += " On ";
  heading += stamp.date;
  heading += kLineEnd;
  return heading;
}

// Writes numbered lines, each from a fresh step, reusing one buffer: `lines` steps, numbered
// from 1, with `afterLine` called with each number once its line is written.
class LineWriter final {
 public:
  LineWriter(ChaosGenerator& generator, ByteSink& file, std::int16_t N)
      : generator_(generator), file_(file), N_(N) {}

  template <class AfterLine>
  void writeLines(int lines, AfterLine&& afterLine) {
    if (lines <= 0) return;
    int number = 0;
    runSteps(generator_, static_cast<std::uint64_t>(lines), [&](const ChaosGenerator& stepped) {
      ++number;
      write(stepped, number);
      afterLine(number);
    });
  }

  void writeLines(int lines) {
    writeLines(lines, [](int) {});
  }

 private:
  void write(const ChaosGenerator& stepped, int number) {
    line_.clear();
    appendStreamLine(line_, number, {stepped.X(), stepped.Y(), stepped.Z(), stepped.M()}, N_);
    line_ += kLineEnd;
    file_.write(line_);
  }

  ChaosGenerator& generator_;
  ByteSink& file_;
  std::int16_t N_;
  std::string line_;
};

void writePaginated(ChaosGenerator& generator, const StreamPlan& plan, const StreamStamp& stamp,
                    ByteSink& file, StreamObserver& observer) {
  std::string heading = fileHeading(plan.pages, "Pages Of Triplet Pseudorandom Numbers ",
                                    " Output By Morvathelin At ", stamp);
  // The first page's number has no blank after it; the later ones have the print form's.
  heading += kPageHeading;
  heading += " 1";
  heading += kLineEnd;
  file.write(heading);
  observer.pageHeadingWritten(1);

  LineWriter lines(generator, file, plan.request.N);
  lines.writeLines(kFirstPageLines);
  file.write(kFormFeed);
  if (!(plan.pages > 1)) return;

  const std::int16_t lastPage = streamLoopBound(plan);
  for (int p = 2; p <= lastPage; ++p) {
    const auto page = static_cast<std::int16_t>(p);
    observer.pageStarts(page);
    heading.assign(kPageHeading);
    heading += numberPrintForm(page);
    heading += kLineEnd;
    file.write(heading);
    observer.pageHeadingWritten(page);
    // Line numbers start again on every page.
    lines.writeLines(kPageLines);
    file.write(kFormFeed);
  }
}

void writeContinuous(ChaosGenerator& generator, const StreamPlan& plan, const StreamStamp& stamp,
                     ByteSink& file, StreamObserver& observer) {
  const double count = plan.request.count;
  std::string heading =
      fileHeading(count, "Triplet Pseudorandom Numbers Output By Morvathelin", " At ", stamp);
  heading += kListHeading;
  heading += kLineEnd;
  heading += kListRule;
  heading += kLineEnd;
  file.write(heading);

  const std::int16_t lineCount = streamLoopBound(plan);
  LineWriter lines(generator, file, plan.request.N);
  lines.writeLines(lineCount, [&](int j) {
    if (j % kCountdownEvery == 0) observer.linesWritten(count - j);
  });
}

}  // namespace

NChoice chooseN(double typed) {
  std::int16_t n = 0;
  try {
    n = toInt16(typed);
  } catch (const Failure&) {
    return {NAnswer::Overflow, 0};
  }
  if (n < kSmallestN || n > kLargestN) return {NAnswer::Refused, 0};
  return {NAnswer::Accepted, n};
}

StreamPlan planNumberStream(const StreamRequest& request) {
  // Integer division of the rounded count: truncated towards zero, so -69 gives -1.
  const std::int32_t rounded = toInt32(request.count + 31);
  return {request, static_cast<double>(rounded / 60)};
}

std::int16_t streamLoopBound(const StreamPlan& plan) {
  if (!plan.request.paginate) return toInt16(plan.request.count);
  return plan.pages > 1 ? toInt16(plan.pages) : std::int16_t{1};
}

void takeStreamWarmUp(ChaosGenerator& generator, const KeySet& keys) {
  takeSteps(generator, keys.Begin + kSecondWarmUpOffset);
}

std::string streamTimeOfDay(double secondsSinceMidnight) {
  // The reading is a whole number of hundredths; counting in them keeps the half exact.
  const long long hundredths = maths::llround(secondsSinceMidnight * 100);
  const long long seconds = hundredths < 0 ? 0 : (hundredths + 50) / 100;
  return twoDigits(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" +
         twoDigits(seconds % 60);
}

StreamStamp streamStamp(double secondsSinceMidnight, std::string date) {
  return {streamTimeOfDay(secondsSinceMidnight), std::move(date)};
}

void appendStreamLine(std::string& out, double number, const StreamTriplet& values,
                      std::int16_t N) {
  out += ' ';
  out += formatField(number, 10, 0);
  out += "  =";
  const double triplet[] = {values.X, values.Y, values.Z};
  if (N == 0) {
    for (const double v : triplet) {
      out += "  ";
      out += formatField(v / values.M, 1, 10);
    }
    return;
  }
  const double n = N;
  for (const double v : triplet) {
    out += "    ";
    // N times V first, then the division: the other order rounds differently.
    out += formatField(std::floor((n * v) / values.M), 7, 0);
    out += "   ";
  }
}

void writeNumberStream(ChaosGenerator& generator, const StreamPlan& plan, const StreamStamp& stamp,
                       ByteSink& file, StreamObserver& observer) {
  if (plan.request.paginate) {
    writePaginated(generator, plan, stamp, file, observer);
  } else {
    writeContinuous(generator, plan, stamp, file, observer);
  }
}

}  // namespace morv

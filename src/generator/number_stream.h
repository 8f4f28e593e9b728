#pragma once
// The number stream file: one generator step a line, its X, Y and Z as raw fractions X / M with
// ten decimals or as integers 0 to N - 1, either one continuous list under four heading lines or
// pages for printing (58 lines on the first, 60 on the others, each page with its heading and
// ended by a form feed). The file goes to a byte sink and the progress the screen shows to an
// observer; nothing here touches the console, a file or the clock.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/byte_sink.h"
#include "generator/chaos_generator.h"
#include "keys/key_set.h"

namespace morv {

// N of integer output: the typed number is rounded to a 16-bit integer, and 2 to 10001 are taken
// although the prompt offers 1, which would make every value 0.
inline constexpr std::int16_t kSmallestN = 2;
inline constexpr std::int16_t kLargestN = 10001;

enum class NAnswer {
  Accepted,
  Overflow,  // the typed number does not round into a 16-bit integer
  Refused,   // outside 2 to 10001
};

struct NChoice {
  NAnswer answer = NAnswer::Refused;
  std::int16_t N = 0;  // when accepted
};

// What the dialogue makes of a number typed for N (2.5 becomes 2, halves going to even).
NChoice chooseN(double typed);

// The answers that decide a stream file.
struct StreamRequest {
  std::int16_t N = 0;  // 0 for raw fractions; 2 to 10001 for integers 0 to N - 1
  bool paginate = false;
  double count = 0;  // G, the number of triplets asked for, as typed: not rounded, not checked
};

// A request with the page count it announces.
struct StreamPlan {
  StreamRequest request;
  // P: G + 31 rounded to a 32-bit integer (halves to even), divided by 60 and truncated towards
  // zero. 0 or less below a count of 29, although such a file still holds one page.
  double pages = 0;
};

// Works out P. Throws "Overflow" when G + 31 does not round into a 32-bit integer; the dialogue
// meets this before it opens the file.
StreamPlan planNumberStream(const StreamRequest& request);

// The bound the writing converts to a 16-bit integer once the first heading (continuous) or the
// first page (paginated) is written: the number of lines G, or the last page P (1 when P is 1 or
// less, as no further page follows). Throws "Overflow" when it does not fit (the batch tool takes
// only counts for which it fits). A count of 32767 is 32767 lines.
std::int16_t streamLoopBound(const StreamPlan& plan);

// The command's own warm-up after its dialogue: Begin + 101 steps, rounded to a 16-bit integer
// (halves to even; none when 0 or less). Throws "Overflow" when the sum does not fit, and what a
// step throws.
void takeStreamWarmUp(ChaosGenerator& generator, const KeySet& keys);

// The time and date the file's heading carries.
struct StreamStamp {
  std::string timeOfDay;  // "hh:mm:ss"
  std::string date;       // "mm-dd-yyyy", as the clock gives it
};

// The time of day rounded to the nearest second (hundredths of 50 and more round up), with the
// carry going into the minutes and the hours but never into the date: the last half second of a
// day shows as 24:00:00 beside that day's date, which tells the instant truly.
std::string streamTimeOfDay(double secondsSinceMidnight);

// The stamp of one clock reading: its seconds since midnight and its date, read at one instant.
StreamStamp streamStamp(double secondsSinceMidnight, std::string date);

// One step's values as the line shows them.
struct StreamTriplet {
  double X = 0;
  double Y = 0;
  double Z = 0;
  double M = 0;
};

// Appends the line with number `number` (without its line end): " " and the number in 10
// columns, "  =", then for each of X, Y, Z either "  " and V / M in the raw field of one digit, a
// point and ten decimals (N = 0), or "    ", floor((N x V) / M) in 7 columns and "   ". Each
// value restarts its format, so a value too wide for its field ("%" in front) pushes only the
// rest of its own line. With values in range a line is 56 characters.
void appendStreamLine(std::string& out, double number, const StreamTriplet& values, std::int16_t N);

// Receives the moments at which the screen shows the progress of the writing.
class StreamObserver {
 public:
  StreamObserver() = default;
  StreamObserver(const StreamObserver&) = delete;
  StreamObserver& operator=(const StreamObserver&) = delete;
  virtual ~StreamObserver() = default;

  // Paginated, pages 2 on: the page is about to get its heading.
  virtual void pageStarts(std::int16_t page) = 0;
  // Paginated: the heading of the page is written (for page 1 the three heading lines).
  virtual void pageHeadingWritten(std::int16_t page) = 0;
  // Continuous: a line whose number is a multiple of 100 is written; `toGo` is G less that
  // number, as the countdown shows it.
  virtual void linesWritten(double toGo) = 0;
};

// For the batch tool: shows nothing.
class NullStreamObserver final : public StreamObserver {
 public:
  void pageStarts(std::int16_t) override {}
  void pageHeadingWritten(std::int16_t) override {}
  void linesWritten(double) override {}
};

// Writes the whole file from the generator as both warm-ups left it, one step a line, moving the
// generator on. A paginated file holds 60 x P - 2 triplets, or 58 when P is 1 or less; a
// continuous one G rounded to an integer (none when that is 0 or less). Throws "Overflow" as
// streamLoopBound does, at the point where the bound is needed, and what a step or the sink
// throws.
void writeNumberStream(ChaosGenerator& generator, const StreamPlan& plan, const StreamStamp& stamp,
                       ByteSink& file, StreamObserver& observer);

}  // namespace morv

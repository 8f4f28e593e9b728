#include "batch/stream_batch.h"

#include <memory>
#include <string_view>
#include <utility>

#include "batch/batch_arguments.h"
#include "batch/batch_io.h"
#include "batch/warmed_up_keys.h"
#include "common/byte_sink.h"
#include "common/failure.h"
#include "files/output_file.h"
#include "generator/number_stream.h"
#include "host/clock.h"
#include "host/system_clock.h"
#include "text/entry_parse.h"

namespace morv {

namespace {

// A number argument read as the dialogue reads a typed number.
double numberArgument(const BatchArguments& arguments, std::string_view option) {
  const std::string& text = arguments.value(option);
  const NumberEntry entry = ParseNumberEntry(text);
  if (entry.outcome != EntryOutcome::Value) {
    throw UsageError{std::string(option) + " must be a number, not '" + text + "'"};
  }
  return entry.value;
}

// The counts a file can hold: a line a triplet, at most 32767 of them, or at most 32767 pages
// (G + 31, rounded, over 60). Below one triplet a file would announce "0" or "-1 Triplet": the
// menu writes such a file as it is asked to, but a script that asks for one has gone wrong.
constexpr double kMostLines = 32767;
constexpr double kMostPaginatedCount = 1966048;

StreamRequest requestOf(const BatchArguments& arguments) {
  StreamRequest request;
  request.count = numberArgument(arguments, "--count");
  request.paginate = arguments.has("--paginate");
  const double most = request.paginate ? kMostPaginatedCount : kMostLines;
  if (!(request.count >= 1 && request.count <= most)) {
    throw UsageError{"--count takes a G from 1 to " +
                     std::string(request.paginate ? "1966048 with --paginate" : "32767") +
                     ", not '" + arguments.value("--count") + "'"};
  }
  if (arguments.has("--integers")) {
    const NChoice choice = chooseN(numberArgument(arguments, "--integers"));
    if (choice.answer != NAnswer::Accepted) {
      throw UsageError{"--integers takes an N from 2 to 10001, not '" +
                       arguments.value("--integers") + "'"};
    }
    request.N = choice.N;
  }
  return request;
}

}  // namespace

int RunStreamSubcommand(const BatchArguments& arguments, BatchHost& host, Clock& clock) {
  // Within the counts taken, the plan and the writing meet no overflow.
  const StreamPlan plan = planNumberStream(requestOf(arguments));
  const std::string& keyFile = arguments.value("--keys");
  const std::string& output = arguments.positionals[0];

  const std::unique_ptr<WarmedUpKeys> loaded = loadWarmedUpKeys(keyFile);
  failingAbout(keyFile, [&] { takeStreamWarmUp(loaded->generator, loaded->keys); });
  const ClockReading reading = clock.now();
  const StreamStamp stamp = streamStamp(reading.secondsSinceMidnight, reading.date);

  // Standard output gets the file whole once it is complete, so a failure half-way leaves
  // nothing there either; a named file is written as it goes and put in place at the end.
  StringSink memory;
  std::unique_ptr<OutputFile> file;
  if (output != "-") file = host.files.createOutput(output, oneFileRules(arguments, *loaded));
  NullStreamObserver quiet;
  // A failure of the output names it already; one of the generator's steps is the keys'.
  failingAbout(keyFile, [&] {
    writeNumberStream(loaded->generator, plan, stamp, file ? static_cast<ByteSink&>(*file) : memory,
                      quiet);
  });
  if (!file) {
    writeBatchOutput(output, memory.bytes(), host, oneFileRules(arguments, *loaded));
    return 0;
  }
  file->close();
  return 0;
}

int RunStreamSubcommand(const BatchArguments& arguments, BatchHost& host) {
  SystemClock clock;
  return RunStreamSubcommand(arguments, host, clock);
}

}  // namespace morv

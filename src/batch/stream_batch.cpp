#include "batch/stream_batch.h"

#include <memory>
#include <ostream>
#include <string_view>
#include <utility>

#include "batch/batch_arguments.h"
#include "batch/batch_io.h"
#include "common/byte_sink.h"
#include "common/failure.h"
#include "generator/number_stream.h"
#include "host/clock.h"
#include "host/output_file.h"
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

StreamRequest requestOf(const BatchArguments& arguments) {
  StreamRequest request;
  request.count = numberArgument(arguments, "--count");
  request.paginate = arguments.has("--paginate");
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

// The overflows the writing would meet for this count, found before anything is written.
StreamPlan checkedPlan(const StreamRequest& request, const std::string& countText) {
  try {
    const StreamPlan plan = planNumberStream(request);
    streamLoopBound(plan);
    return plan;
  } catch (const Failure& failure) {
    throw Failure("count " + countText + ": " + failure.what() + " (a file holds at most 32767 " +
                  (request.paginate ? "pages)" : "lines)"));
  }
}

}  // namespace

int RunStreamSubcommand(const BatchArguments& arguments, BatchHost& host, Clock& clock) {
  const StreamPlan plan = checkedPlan(requestOf(arguments), arguments.value("--count"));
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

/*
 * Turns options into choices, draws random key sets until the stream analysis accepts one or the
 * draws run out, and writes the accepted set as key file text. Each set goes from numbers to text
 * and back to numbers before it is warmed up and analysed, so the bytes written and the keys
 * judged are the same set. Rejected draws are counted by reason, for the report or the final
 * failure. Key values are wiped as soon as their last use is over, so a step that needs them must
 * come before its wipe.
 */
#include "batch/keygen_batch.h"

#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "batch/analyze_batch.h"
#include "batch/batch_io.h"
#include "batch/step_progress.h"
#include "cipher/file_cipher.h"
#include "common/failure.h"
#include "common/secret_text.h"
#include "common/wipe.h"
#include "files/output_file.h"
#include "generator/chaos_generator.h"
#include "generator/key_analysis.h"
#include "generator/warm_up.h"
#include "host/system_random.h"
#include "keys/key_draw.h"
#include "keys/key_file.h"
#include "text/report_numbers.h"
#include "text/shown_name.h"

namespace morv {

namespace {

constexpr std::string_view kDefaultComment = "drawn by morvathelin keygen";

// An option that is absent leaves its field as KeyDrawChoices starts it; a value that does not fit
// throws UsageError before anything is drawn.
KeyDrawChoices choicesOf(const BatchArguments& arguments) {
  KeyDrawChoices choices;
  if (arguments.has("--block-size")) {
    const std::string& value = arguments.value("--block-size");
    int size = 0;
    // from_chars skips no blanks and takes no plus sign, and it stops at the first character that
    // is no digit: "64k" leaves end on the k and is refused, as are an empty value and one too
    // large for an int.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
    if (error != std::errc() || end != value.data() + value.size() ||
        size < KeyDrawRanges::kMinBlockSize || size > KeyDrawRanges::kMaxBlockSize) {
      // The 16 and 1000 are spelled out here while the test uses KeyDrawRanges, so the two must
      // change together.
      throw UsageError{"the block size must be a whole number from 16 to 1000, not '" + value +
                       "'"};
    }
    choices.blockSize = size;
  }
  if (arguments.has("--bits")) {
    const std::string& value = arguments.value("--bits");
    if (value != "7" && value != "8") throw UsageError{"--bits takes 7 or 8, not '" + value + "'"};
    choices.eightBits = value == "8";
  }
  if (arguments.has("--printable")) {
    const std::string& value = arguments.value("--printable");
    if (value != "y" && value != "Y" && value != "n" && value != "N") {
      throw UsageError{"--printable takes y or n, not '" + value + "'"};
    }
    choices.printable = value == "y" || value == "Y";
  }
  return choices;
}

std::string commentOf(const BatchArguments& arguments) {
  if (!arguments.has("--comment")) return std::string(kDefaultComment);
  const std::string& comment = arguments.value("--comment");
  // The comment is the file's first line: a line break would end it early and shift every key.
  if (comment.find_first_of("\r\n") != std::string::npos) {
    throw UsageError{"the comment must be one line"};
  }
  // Room for the twelve key lines within what a reader takes.
  if (comment.size() > kKeyFileMaxBytes - 1024) {
    throw UsageError{"the comment is longer than a key file holds"};
  }
  return comment;
}

// Why a drawn key set was not kept, or nothing when it was.
std::optional<std::string> rejection(const StreamAnalysis& analysis) {
  // A cycle is looked at first, so a set with both troubles counts once, as a cycle. The text
  // returned is also the key under which the caller counts.
  if (analysis.cycle) return "a cycle within " + groupedDigits(analysis.bound) + " steps";
  if (analysis.errors.errorsFound()) return "negative stream errors";
  return std::nullopt;
}

// Clears the floating-point keys only. BlockSize and Bits keep their values.
void wipeKeys(KeySet& keys) {
  for (double* value :
       {&keys.M, &keys.O, &keys.R, &keys.B, &keys.D, &keys.X, &keys.Y, &keys.Z, &keys.Begin}) {
    wipeBytes(value, sizeof *value);
  }
}

// The count of digits of a whole number, counted without writing them: they are a key's.
int digitsOf(double whole) {
  // 1234 goes to 123, 12 and 1, three rounds on top of the starting 1, which gives 4. Anything
  // below 10, zero included, gives 1. The value must be finite, or the loop would not end.
  int digits = 1;
  for (double rest = whole; rest >= 10; rest = std::floor(rest / 10)) ++digits;
  return digits;
}

}  // namespace

int RunKeygenSubcommand(const BatchArguments& arguments, BatchHost& host, RandomSource& random) {
  // The options are read before the output is created, so one refused here leaves no file behind.
  const KeyDrawChoices choices = choicesOf(arguments);
  const std::string comment = commentOf(arguments);
  const std::uint64_t steps = analysisSteps(arguments, kKeygenSteps);
  const std::string& output = arguments.positionals[0];

  // The output is made first, so that a name already taken fails before the long analysis.
  OutputRules rules;
  rules.access = FileAccess::OwnerOnly;
  rules.replaceExisting = arguments.has("--overwrite");
  std::unique_ptr<OutputFile> file;
  // For "-" the pointer stays null, which later selects the standard output path.
  if (output != "-")
    file = failingAbout(output, [&] { return host.files.createOutput(output, rules); });

  const UniformWords words = [&random] { return random.word(); };
  std::map<std::string, int> rejected;
  std::optional<StreamAnalysis> kept;
  SecretText bytes;
  KeySet keys;
  int draws = 0;
  // Accepting a set ends the loop at once, so bytes and keys still hold that very set afterwards.
  while (!kept && draws < kKeygenDraws) {
    ++draws;
    KeySet drawn = drawKeySet(choices, words);
    bytes = formatKeyFile(comment, drawn);
    wipeKeys(drawn);
    // The keys analysed are the file's, read back as every reader will read them.
    keys = parseKeyFile(bytes).keys;
    // A new generator for each draw, so no state of a rejected set reaches the next.
    ChaosGenerator generator;
    StepProgress progress(host.errIsTerminal ? &host.err : nullptr);
    try {
      warmUp(generator, keys);
      StreamAnalysis analysis = analyzeStream(generator, keys, steps, &progress);
      if (const auto why = rejection(analysis)) {
        ++rejected[*why];
      } else {
        kept = std::move(analysis);
      }
    } catch (const Failure& failure) {
      // A Failure in the warm-up or the analysis costs one draw rather than ending the run.
      ++rejected[std::string("a step that failed: ") + failure.what()];
    }
    // Overwriting the raw bytes is sound only for a trivially copyable type; one that owned memory
    // would lose its pointers before its destructor ran.
    static_assert(std::is_trivially_copyable_v<ChaosGenerator>);
    wipeBytes(&generator, sizeof generator);
  }
  // Two draws rejected for negative stream errors read "2 with negative stream errors"; further
  // reasons follow after a comma, in the map's sorted order.
  std::string redrawn;
  for (const auto& [why, count] : rejected) {
    redrawn += (redrawn.empty() ? "" : ", ") + std::to_string(count) + " with " + why;
  }
  if (!kept) {
    wipeKeys(keys);
    throw Failure("no key set of " + std::to_string(kKeygenDraws) + " drawn passed: " + redrawn);
  }

  if (file) {
    try {
      file->write(bytes);
      file->close();
    } catch (const Failure& failure) {
      // The throw leaves the function before the wipe at its end, so the keys are cleared here.
      wipeKeys(keys);
      throw failure.about(output);
    }
  } else {
    writeBatchOutput(output, bytes, host, rules);
  }

  // The report goes to the error stream because standard output may be carrying the key file
  // itself.
  TextOutput& err = host.err;
  err << "keygen: " << (output == "-" ? std::string("standard output") : shownName(output))
      << ": keys drawn for blocks of " << keys.BlockSize << " bytes, " << keys.Bits << " bits, "
      << (keys.printable() ? "printable" : "binary") << ", M a prime of " << digitsOf(keys.M)
      << " digits\n";
  if (!redrawn.empty()) err << "keygen: drawn again for " << redrawn << "\n";
  if (file && file->privacyRefused()) {
    err << "morvathelin: warning: " << shownName(output)
        << ": the file system keeps the file readable by others\n";
  }
  // Last, so that it is what a user reads: "passed" alone would promise that nothing was found,
  // while analyze finds an uneven d1 in every key set of this generator.
  err << "keygen: judged: no cycle within " << groupedDigits(kept->bound)
      << " steps (a file of these keys draws at most " << groupedDigits(mostFileSteps(keys))
      << "), no negative stream errors; not judged: the spread of d1 and d3 (analyze finds d1 "
         "uneven in every key set, a trait of the generator)\n";
  // Only now, since the report above still needed M for its digits and the keys for mostFileSteps.
  wipeKeys(keys);
  return 0;
}

int RunKeygenSubcommand(const BatchArguments& arguments, BatchHost& host) {
  SystemRandom random;
  return RunKeygenSubcommand(arguments, host, random);
}

}  // namespace morv

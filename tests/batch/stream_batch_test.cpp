#include "batch/stream_batch.h"

#include "batch/path_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/subcommands.h"
#include "common/failure.h"
#include "common/text_channel.h"
#include "generator/number_stream.h"
#include "support/batch_run.h"
#include "support/file_probes.h"
#include "support/fixed_host.h"
#include "support/key_file_builder.h"
#include "support/key_sets.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

const std::string kVectors = MORV_VECTORS;

std::string vectorFile(const std::string& name) {
  std::ifstream in(kVectors + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using test::BatchRun;
using test::runBatch;

// Both files of every vector, into a file and to standard output, with the vectors' clock.
TEST(StreamBatch, TheVectorFilesToTheByte) {
  test::TempDir dir;
  test::FixedClock clock;
  PathFiles paths;
  for (const char* name :
       {"v1_b16_py8", "v2_b17_py7", "v3_b100_pn8", "v4_b1000_pn7", "v5_m1e15_py8"}) {
    SCOPED_TRACE(name);
    const std::string keys = kVectors + "/" + name + ".key";
    const struct {
      std::vector<std::string> answers;
      std::string suffix;
    } files[] = {{{"--count", "20"}, ".stream_raw.txt"},
                 {{"--count", "10", "--integers", "1000", "--paginate"}, ".stream_int_paged.txt"}};
    for (const auto& f : files) {
      std::vector<std::string> args = {"stream", "--keys", keys, "--overwrite"};
      args.insert(args.end(), f.answers.begin(), f.answers.end());
      const std::string output = (dir.path() / "out.txt").string();
      args.push_back(output);
      StringInput in;
      StringOutput out;
      StringOutput err;
      BatchHost host{in, out, err, false, paths};
      EXPECT_EQ(RunStreamSubcommand(parseSubcommandArguments(args), host, clock), 0);
      EXPECT_EQ(dir.read("out.txt"), vectorFile(name + f.suffix));
      EXPECT_TRUE(out.take().empty());
      args.back() = "-";
      EXPECT_EQ(RunStreamSubcommand(parseSubcommandArguments(args), host, clock), 0);
      EXPECT_EQ(out.take(), vectorFile(name + f.suffix));
    }
  }
}

// Through the batch tool's entry, with the host's clock: the same file but for the time and
// the date of the second line. N and G are read as typed numbers are: 1e3 is 1000.
TEST(StreamBatch, TheHostClockStampsTheSecondLine) {
  const BatchRun r = runBatch({"stream", "--paginate", "--integers", "1e3", "--keys",
                               kVectors + "/v3_b100_pn8.key", "--count", " 10 ", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty());
  const std::regex stamp("At [0-2][0-9]:[0-5][0-9]:[0-5][0-9] On [01][0-9]-[0-3][0-9]-[0-9]{4}");
  EXPECT_EQ(std::regex_replace(r.out, stamp, "At 12:34:56 On 01-02-2003"),
            vectorFile("v3_b100_pn8.stream_int_paged.txt"));
}

// An N the dialogue would ask again for, or a number that does not read as one, is bad
// arguments: the reason, the pointer to the help and status 2. (The argument parser's own
// messages are its tests'.)
TEST(StreamBatch, BadArgumentsAreUsageErrorsAndStatus2) {
  const std::string keys = kVectors + "/v1_b16_py8.key";
  const struct {
    std::vector<std::string> args;
    std::string message;  // empty: one of the argument parser's
  } cases[] = {
      {{"stream", "--keys", keys, "--count", "5", "--integers", "1", "-"},
       "--integers takes an N from 2 to 10001, not '1'"},
      {{"stream", "--keys", keys, "--count", "5", "--integers", "10001.5", "-"},
       "--integers takes an N from 2 to 10001, not '10001.5'"},
      {{"stream", "--keys", keys, "--count", "5", "--integers", "40000", "-"},
       "--integers takes an N from 2 to 10001, not '40000'"},
      {{"stream", "--keys", keys, "--count", "5", "--integers", "", "-"},
       "--integers takes an N from 2 to 10001, not ''"},
      {{"stream", "--keys", keys, "--count", "5", "--integers", "ten", "-"},
       "--integers must be a number, not 'ten'"},
      {{"stream", "--keys", keys, "--count", "12abc", "-"},
       "--count must be a number, not '12abc'"},
      {{"stream", "--keys", keys, "--count", "1e999", "-"},
       "--count must be a number, not '1e999'"},
      // No triplet, or more than a file holds: the bounds the help gives.
      {{"stream", "--keys", keys, "--count", "-1", "-"},
       "--count takes a G from 1 to 32767, not '-1'"},
      {{"stream", "--keys", keys, "--count", "0", "-"},
       "--count takes a G from 1 to 32767, not '0'"},
      {{"stream", "--keys", keys, "--count", "0.99", "-"},
       "--count takes a G from 1 to 32767, not '0.99'"},
      {{"stream", "--keys", keys, "--count", "", "-"}, "--count takes a G from 1 to 32767, not ''"},
      {{"stream", "--keys", keys, "--count", "32767.5", "-"},
       "--count takes a G from 1 to 32767, not '32767.5'"},
      {{"stream", "--keys", keys, "--count", "-40000", "-"},
       "--count takes a G from 1 to 32767, not '-40000'"},
      {{"stream", "--keys", keys, "--count", "-5", "--paginate", "-"},
       "--count takes a G from 1 to 1966048 with --paginate, not '-5'"},
      {{"stream", "--keys", keys, "--count", "1966049", "--paginate", "-"},
       "--count takes a G from 1 to 1966048 with --paginate, not '1966049'"},
      {{"stream", "--keys", keys, "--count", "3e9", "--paginate", "-"},
       "--count takes a G from 1 to 1966048 with --paginate, not '3e9'"},
      {{"stream", "--keys", keys, "-"}, ""},
      {{"stream", "--count", "5", "-"}, ""},
      {{"stream", "--keys", keys, "--count", "5"}, ""},
      {{"stream", "--keys", keys, "--count", "5", "a", "b"}, ""},
      {{"stream", "--keys", keys, "--count", "5", "--pages", "-"}, ""},
      {{"stream", "--keys", keys, "--count", "5", "--paginate", "--paginate", "-"}, ""},
  };
  for (const auto& c : cases) {
    const BatchRun r = runBatch(c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(r.out.empty());
    if (!c.message.empty()) {
      EXPECT_TRUE(r.err.starts_with("morvathelin: " + c.message + "\n")) << r.err;
    }
    EXPECT_TRUE(r.err.ends_with("\nTry 'morvathelin stream --help' for more information.\n"))
        << r.err;
  }
}

// Keys that cannot be stepped, an output that cannot be written: one line naming what failed,
// status 1, and nothing written: an old file keeps its bytes, standard output stays empty.
TEST(StreamBatch, FailuresAreOneLineAndLeaveNoFile) {
  test::TempDir dir;
  KeySet late = test::suggestedKeys();
  late.Begin = 32666.5;  // + 31 fits 16 bits, + 101 rounds to 32768
  dir.write("late.key", test::KeyFileBuilder(late).text());
  KeySet zero = test::suggestedKeys();
  zero.M = 0;
  dir.write("zero.key", test::KeyFileBuilder(zero).text());
  dir.write("old.txt", "old");
  const std::string good = kVectors + "/v1_b16_py8.key";
  const std::string lateKeys = (dir.path() / "late.key").string();
  const std::string zeroKeys = (dir.path() / "zero.key").string();
  const std::string old = (dir.path() / "old.txt").string();
  const std::string nowhere = (dir.path() / "missing" / "out.txt").string();
  // The messages of the count and the output are this command's; those of the keys start with
  // the key file and end with the failure, whatever they say of the keys between.
  const struct {
    std::vector<std::string> args;
    std::string message;
    std::string ending = "";
  } cases[] = {
      {{"--keys", lateKeys, "--count", "5", old}, lateKeys + ": ", "Overflow"},
      {{"--keys", zeroKeys, "--count", "5", "-"},
       zeroKeys + ": key M (line 2) is below 1",
       "every bit"},
      {{"--keys", (dir.path() / "none.key").string(), "--count", "5", old},
       (dir.path() / "none.key").string() + ": ",
       "No such file or directory"},
      {{"--keys", good, "--count", "5", nowhere}, nowhere + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"stream"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const BatchRun r = runBatch(args);
    EXPECT_EQ(r.status, 1) << c.message;
    if (c.ending.empty()) {
      EXPECT_EQ(r.err, "morvathelin: " + c.message + "\n");
    } else {
      EXPECT_TRUE(r.err.starts_with("morvathelin: " + c.message)) << r.err;
      EXPECT_TRUE(r.err.ends_with(c.ending + "\n")) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(dir.read("old.txt"), "old");
    EXPECT_EQ(test::allNamesIn(dir.path()),
              (std::vector<std::string>{"late.key", "old.txt", "zero.key"}));
  }
}

// The bounds --count takes are those of the file: at each the writing meets no overflow, just
// beyond it would. The least count writes one triplet, the most continuous one 32767.
TEST(StreamBatch, TheCountsTakenAreTheCountsAFileHolds) {
  const struct {
    bool paginate;
    double most;
  } bounds[] = {{false, 32767}, {true, 1966048}};
  for (const auto& b : bounds) {
    for (const double count : {1.0, b.most}) {
      const StreamPlan plan = planNumberStream({.paginate = b.paginate, .count = count});
      EXPECT_NO_THROW(streamLoopBound(plan)) << count;
    }
    const double beyond = b.most + 0.5;
    EXPECT_THROW(streamLoopBound(planNumberStream({.paginate = b.paginate, .count = beyond})),
                 Failure)
        << beyond;
  }
  const std::string keys = kVectors + "/v1_b16_py8.key";
  for (const std::string count : {"1", "32767"}) {
    const BatchRun r = runBatch({"stream", "--keys", keys, "--count", count, "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with(" Following Are " + count + " Triplet")) << r.out.substr(0, 80);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4 + std::stoi(count));
  }
}

// An output that takes nothing and keeps no error number.
class RefusingOutput final : public TextOutput {
 protected:
  bool put(std::string_view) override { return false; }
};

// Standard output that cannot be written is a failure too.
TEST(StreamBatch, StandardOutputThatFailsIsStatus1) {
  RefusingOutput out;
  StringOutput err;
  StringInput in;
  EXPECT_EQ(RunBatch({"stream", "--keys", kVectors + "/v1_b16_py8.key", "--count", "5", "-"}, in,
                     out, err),
            1);
  EXPECT_EQ(err.str(), "morvathelin: standard output: write error\n");
}

}  // namespace
}  // namespace morv

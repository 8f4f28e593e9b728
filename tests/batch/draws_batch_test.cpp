/*
 * Runs the draws subcommand in-process through runBatch and checks its exit status, its standard
 * output byte for byte or by length, and its error text. Output values are checked against the
 * stream subcommand, run on the same key file: three draws runs supply x, y and z, which are put
 * together again as stream lines. The other tests cover output lengths, argument errors (status
 * 2), and refusals or failures that depend on the terminal or the keys (status 1). No state passes
 * from one test to the next.
 */
#include "batch/draws_batch.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "batch/warmed_up_keys.h"
#include "common/whole_number.h"
#include "generator/number_stream.h"
#include "support/batch_run.h"
#include "support/key_file_builder.h"
#include "support/key_sets.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

const std::string kVectors = MORV_VECTORS;

using test::BatchRun;
using test::runBatch;

// Reads the i-th value, not the byte at i, from little-endian f64le output. It checks no bounds,
// so the caller must first know that bytes holds at least 8 * (i + 1) bytes.
double doubleAt(const std::string& bytes, std::size_t i) {
  std::uint64_t bits = 0;
  // Going from the highest byte down makes the result independent of the host's byte order: a
  // value whose last two bytes are F0 3F, the rest zero, builds 0x3FF0000000000000, which is 1.0.
  // Without the unsigned cast, a byte above 7F could be sign-extended and overwrite the bits
  // already gathered.
  for (int b = 7; b >= 0; --b) bits = bits << 8 | static_cast<unsigned char>(bytes[8 * i + b]);
  return std::bit_cast<double>(bits);
}

// X, Y and Z as doubles are the values of the number stream file, line for line, once the
// stream's own warm-up (Begin + 101 steps) is skipped: the lines made from them are its lines.
TEST(DrawsBatch, FoldedValuesAreTheStreamFilesValues) {
  for (const char* name :
       {"v1_b16_py8", "v2_b17_py7", "v3_b100_pn8", "v4_b1000_pn7", "v5_m1e15_py8"}) {
    SCOPED_TRACE(name);
    const std::string keys = kVectors + "/" + name + ".key";
    const int lines = 300;
    const BatchRun stream = runBatch({"stream", "--keys", keys, "--count", "300", "-"});
    ASSERT_EQ(stream.status, 0) << stream.err;
    const std::unique_ptr<WarmedUpKeys> loaded = loadWarmedUpKeys(keys);
    const int skipped = toInt16(loaded->keys.Begin + 101);
    // Each draws run must cover the skipped values as well as the compared ones: with 120 skipped,
    // it asks for 420 values, or 3360 bytes.
    const std::string count = std::to_string(skipped + lines);
    std::string values[3];
    const char* sources[] = {"x", "y", "z"};
    for (int v = 0; v < 3; ++v) {
      const BatchRun r = runBatch(
          {"draws", "--keys", keys, "--of", sources[v], "--format", "f64le", "--count", count});
      ASSERT_EQ(r.status, 0) << r.err;
      // This has to be an assertion that stops the test, since doubleAt below relies on the
      // length.
      ASSERT_EQ(r.out.size(), 8 * static_cast<std::size_t>(skipped + lines));
      values[v] = r.out;
    }
    std::string expected;
    for (int j = 1; j <= lines; ++j) {
      const auto i = static_cast<std::size_t>(skipped + j - 1);
      appendStreamLine(
          expected, j,
          {doubleAt(values[0], i), doubleAt(values[1], i), doubleAt(values[2], i), loaded->keys.M},
          0);
      expected += "\r\n";
    }
    // The file's four heading lines come first.
    std::size_t body = 0;
    // Each search starts just past the previous line end, so after four passes body is the offset
    // of the fifth line.
    for (int heading = 0; heading < 4; ++heading) body = stream.out.find("\r\n", body) + 2;
    // The substring runs to the end of the output, so extra text after the last line fails too.
    EXPECT_EQ(stream.out.substr(body), expected);
  }
}

// The length is the count's, in every encoding and by each one's default.
TEST(DrawsBatch, TheCountGivesTheExactLength) {
  const std::string keys = kVectors + "/v1_b16_py8.key";
  const struct {
    std::vector<std::string> options;
    // Count times the width of a value: 10 values of x at the default 4 bytes make 40, 3 as f64le
    // make 24, and 16 bits pack into 2 bytes.
    std::size_t bytes;
  } cases[] = {
      {{"--of", "x", "--count", "10"}, 40},
      {{"--of", "y", "--format", "u8", "--count", "10"}, 10},
      {{"--of", "z", "--format", "f64le", "--count", "3"}, 24},
      {{"--of", "d1", "--count", "5"}, 20},
      {{"--of", "d2", "--count", "7"}, 7},
      {{"--of", "d3", "--format", "u8", "--count", "65537"}, 65537},
      {{"--of", "bits", "--count", "16"}, 2},
      {{"--of", "bits", "--count", "0"}, 0},
      {{"--of", "x", "--count", "0"}, 0},
      {{"--of", "x", "--format", "u32le", "--count", "200000"}, 800000},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"draws", "--keys", keys};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const BatchRun r = runBatch(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // The label is the --of value, which works because each row starts with that option.
    EXPECT_EQ(r.out.size(), c.bytes) << c.options[1];
    EXPECT_TRUE(r.err.empty());
  }
}

TEST(DrawsBatch, BadArgumentsAreUsageErrorsAndStatus2) {
  const std::string keys = kVectors + "/v1_b16_py8.key";
  // The bounds matter here: 18446744073709551616 is 2 to the 64th, one more than an unsigned
  // 64-bit integer holds, and 'X' shows that source names are case-sensitive.
  const struct {
    std::vector<std::string> args;
    std::string message;  // empty: one of the argument parser's
  } cases[] = {
      {{"draws", "--keys", keys, "--of", "w"},
       "--of takes one of x, y, z, d1, d2, d3, bits, not 'w'"},
      {{"draws", "--keys", keys, "--of", "X"},
       "--of takes one of x, y, z, d1, d2, d3, bits, not 'X'"},
      {{"draws", "--keys", keys, "--of", "x", "--format", "u16"},
       "--format takes one of u8, u32le, f64le, not 'u16'"},
      {{"draws", "--keys", keys, "--of", "bits", "--format", "u32le"},
       "--of bits takes --format u8 only (8 bits a byte), not 'u32le'"},
      {{"draws", "--keys", keys, "--of", "bits", "--format", "f64le"},
       "--of bits takes --format u8 only (8 bits a byte), not 'f64le'"},
      {{"draws", "--keys", keys, "--of", "bits", "--count", "12"},
       "--count of bits takes a multiple of 8 (whole bytes), not '12'"},
      {{"draws", "--keys", keys, "--of", "x", "--count", "-1"},
       "--count takes a whole number of 0 or more, not '-1'"},
      {{"draws", "--keys", keys, "--of", "x", "--count", "1e6"},
       "--count takes a whole number of 0 or more, not '1e6'"},
      {{"draws", "--keys", keys, "--of", "x", "--count", ""},
       "--count takes a whole number of 0 or more, not ''"},
      {{"draws", "--keys", keys, "--of", "x", "--count", "18446744073709551616"},
       "--count takes a whole number of 0 or more, not '18446744073709551616'"},
      {{"draws", "--keys", keys}, ""},
      {{"draws", "--of", "x"}, ""},
      {{"draws", "--keys", keys, "--of", "x", "out.bin"}, ""},
  };
  for (const auto& c : cases) {
    const BatchRun r = runBatch(c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(r.out.empty());
    // Rows without a message still have their status, empty output and closing hint checked.
    if (!c.message.empty()) {
      EXPECT_TRUE(r.err.starts_with("morvathelin: " + c.message + "\n")) << r.err;
    }
    EXPECT_TRUE(r.err.ends_with("\nTry 'morvathelin draws --help' for more information.\n"))
        << r.err;
  }
}

test::BatchHostSetup terminalOut() {
  test::BatchHostSetup setup;
  setup.outIsTerminal = true;
  return setup;
}

// Refusals that come from where the bytes would go or from the keys: status 1, nothing written.
TEST(DrawsBatch, ATerminalAndKeysWhoseValuesDoNotFitAreRefused) {
  const BatchRun terminal =
      runBatch({"draws", "--keys", kVectors + "/v1_b16_py8.key", "--of", "bits"}, terminalOut());
  EXPECT_EQ(terminal.status, 1);
  EXPECT_EQ(terminal.err,
            "morvathelin: refusing to write binary data to a terminal; give an output file or a "
            "redirection\n");
  EXPECT_TRUE(terminal.out.empty());

  const std::string keys = kVectors + "/v4_b1000_pn7.key";
  const BatchRun wide = runBatch({"draws", "--keys", keys, "--of", "d3", "--format", "u8"});
  EXPECT_EQ(wide.status, 1);
  EXPECT_EQ(wide.err, "morvathelin: " + keys +
                          ": Block Size 1000 (line 11): the block size is above 255, the largest "
                          "value of u8; --format u32le holds any block size\n");
  EXPECT_TRUE(wide.out.empty());
  // The same keys pass without --format: 9 values of 4 bytes make 36, so the refusal above comes
  // from u8 and not from the block size alone.
  EXPECT_EQ(runBatch({"draws", "--keys", keys, "--of", "d3", "--count", "9"}).out.size(), 36u);
}

// A step that leaves the range of a double ends the run as the other subcommands end it: no warm-up
// (Begin -31) and start values whose product overflows fail at the first draw.
TEST(DrawsBatch, AFailingStepIsTheKeysFailure) {
  test::TempDir dir;
  KeySet wild = test::suggestedKeys();
  wild.Begin = -31;
  // Each value fits a double, but their product, 1e400, is beyond the largest one, about 1.8e308.
  wild.X = wild.Y = 1e200;
  dir.write("wild.key", test::KeyFileBuilder(wild).text());
  const std::string keys = (dir.path() / "wild.key").string();
  const BatchRun r = runBatch({"draws", "--keys", keys, "--of", "y"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "morvathelin: " + keys + ": generator keys M, O, R, B, D, X, Y and Z: Overflow\n");
  EXPECT_TRUE(r.out.empty());
}

}  // namespace
}  // namespace morv

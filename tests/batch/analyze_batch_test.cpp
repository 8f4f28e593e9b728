/*
 * Runs the batch program's analyze command through runBatch and checks the exit status, standard
 * output and standard error it hands back. Each test writes the key file it needs into a temporary
 * folder, passes its path on the command line, and compares the report, either whole or by
 * fragments that must or must not occur. Most tests start from the same short-cycle key set,
 * changing one field where a case needs it, so their figures can be compared with one another.
 * Status 0 stands for a finished analysis, 1 for a key file that is refused, and 2 for a wrong
 * command line.
 */
#include "batch/analyze_batch.h"

#include <gtest/gtest.h>

#include <string>

#include "support/batch_run.h"
#include "support/key_file_builder.h"
#include "support/key_sets.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

using test::BatchRun;
using test::runBatch;

// Standard output and standard error shown on a terminal.
const test::BatchHostSetup kOnTerminals = [] {
  // Tests that pass no setup expect no histograms or progress: the full report below is compared
  // with an empty standard error. Both flags are set here because the progress goes to standard
  // error and the histograms to standard output.
  test::BatchHostSetup setup;
  setup.errIsTerminal = true;
  setup.outIsTerminal = true;
  return setup;
}();

using test::shortCycleKeys;

// GoogleTest builds a new fixture object for each test, so each has its own folder and key files
// of one test cannot reach another.
class AnalyzeBatch : public ::testing::Test {
 protected:
  // Returns the full path, which the command line needs and which the expected texts repeat. Calls
  // with the same name give the same path, so a test that wants two different key files side by
  // side passes a second name.
  std::string keyFile(const KeySet& keys, const std::string& name = "k.key") {
    dir.write(name, test::KeyFileBuilder(keys).text());
    return (dir.path() / name).string();
  }
  test::TempDir dir;
};

// Pins the whole report, so a change of wording, rounding or order shows here. The figures hang
// together: the tail and one period are 152,352 + 138,930 = 291,282 steps, and at 8 steps a byte
// that is 36,410 whole bytes. The two counts of d2, 200,285 and 200,788, add up to the 401,073
// steps. Successive pairs of d3 are one fewer than the steps, and their degrees are (16 - 1)
// squared, 225; d1 keeps 6 ranges, hence 25.
TEST_F(AnalyzeBatch, TellsTheCycleErrorsSpreadAndFindings) {
  const std::string keys = keyFile(shortCycleKeys());
  const BatchRun r = runBatch({"analyze", "--keys", keys, "--steps", "1000000"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Keys: " + keys +
                " (blocks of 16 bytes, 8 bits)\n"
                "Steps: 401,073 after the warm-up, of at most 1,000,000\n"
                "Cycle: tail 152,352 and period 138,930 steps (a period of 17,366 bytes of "
                "plaintext, the tail and a period 36,410 bytes)\n"
                "Negative stream errors: X 0 Y 0 Z 0, 0 in all\n"
                "d1: 10 of 16 positions, the most frequent 32.6 %, the fewest for 90 % 4 (94.1 %); "
                "chi-square 1235622.3 (15 degrees), p 0; below 1: 0, above 16: 0\n"
                "d1 autocorrelation, lags 1 to 8: 0.8312 0.7556 0.6795 0.6124 0.5512 0.4965 "
                "0.4464 0.4014\n"
                "d1 successive pairs over 16 ranges of positions: 398,953 pairs in 6 ranges with "
                "enough draws, chi-square 586250.8 (25 degrees), p 0, Cramer's V 0.5421\n"
                "d3: 16 of 16 positions, the most frequent 6.3 %, the fewest for 90 % 15 "
                "(93.9 %); chi-square 28.5 (15 degrees), p 0.0188; below 1: 0, above 16: 0\n"
                "d3 autocorrelation, lags 1 to 8: 0.0006 0.0003 -0.0006 0.0014 0.0017 0.0001 "
                "-0.0002 -0.0023\n"
                "d3 successive pairs over 16 ranges of positions: 401,072 pairs in 16 ranges "
                "with enough draws, chi-square 411.9 (225 degrees), p 4.050e-13, Cramer's V "
                "0.0083\n"
                "d2: 0 in 200,285, 1 in 200,788 (50.1 %); chi-square 0.6 (1 degree), p 0.427; "
                "below 0: 0, 2 or more (bits that decrypt as 0): 0\n"
                "d2 runs of one value: 200,529, where independent draws give about 200,537; "
                "z -0.03, p 0.979\n"
                "\n"
                "Finding: the stream repeats every 138,930 steps after a tail of 152,352: a file "
                "of more than about 36,410 bytes reuses its table draws\n"
                "Finding: d1 takes 10 of 16 positions, 4 of them 94 % of the draws\n"
                "Finding: d1 follows the draws before it: its autocorrelation at lag 1 is "
                "0.831\n");
}

// Without a cycle within the bound, the bound in bytes of plaintext against the most a file
// holds; with too few draws for a test, the counts and no p-value.
TEST_F(AnalyzeBatch, NoCycleInBytesAndTooFewDrawsForATest) {
  // Three steps are fewer than the eight bits of one byte, so the bound comes to 0 bytes. The
  // 81,408 steps of the largest file are 10,176 bytes at eight steps each, 176 more than the
  // 10,000 of its plaintext.
  const BatchRun r = runBatch({"analyze", "-k", keyFile(shortCycleKeys()), "--steps", "3"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Three draws leave two pairs at lag 1 and one at lag 2, but none from lag 3 on, so the last six
  // of the eight lags must read "none". The first two values are left open.
  for (const char* line :
       {"Cycle: none within 3 steps (the draws of 0 bytes of plaintext, where a file holds at "
        "most 10,000 and draws 81,408 steps with its pad text)\n",
        "; too few draws for a chi-square (under 5 expected in each count); below 1: 0",
        "d1 autocorrelation, lags 1 to 8: ", " none none none none none none\n",
        "d1 successive pairs over 16 ranges of positions: too few draws for a chi-square (under "
        "5 expected in each count)\n",
        "d2 runs of one value: "}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
  EXPECT_EQ(r.out.find(" p "), std::string::npos) << r.out;
  // The JSON keeps its members and gives null where the text report says there are too few draws,
  // so a reader of it finds the same keys either way.
  const BatchRun json =
      runBatch({"analyze", "--json", "-k", keyFile(shortCycleKeys()), "--steps", "3"});
  for (const char* part :
       {"{\"bound\":3,\"bound_bytes\":0,\"most_file_steps\":81408,",
        "\"chi_square\":null,\"degrees\":null,\"p_value\":null,",
        "\"pairs\":{\"ranges\":16,\"kept\":null,\"pairs\":null,",
        "\"expected\":null,\"z\":null,\"p_value\":null}", "\"sensitivity\":null,"}) {
    EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
  }
}

// Blocks of one byte give d1 and d3 a single position: however many draws there are, there is
// nothing to test, and the report says so rather than that the draws are too few.
TEST_F(AnalyzeBatch, ASinglePositionIsNoTestNotTooFewDraws) {
  // The 10,000 steps are plenty for a test, so only the single position can be the reason that
  // none is made.
  KeySet keys = shortCycleKeys();
  keys.BlockSize = 1;
  const BatchRun r = runBatch({"analyze", "-k", keyFile(keys), "--steps", "10000"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"d1: 1 of 1 positions, the most frequent 100.0 %, the fewest for 90 % 1 (100.0 %); one "
        "position, so no chi-square; below 1: 0",
        "d1 successive pairs over 1 range of positions: one range, so no chi-square\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
  EXPECT_EQ(r.out.find("d1: 1 of 1 positions, the most frequent 100.0 %, the fewest for 90 % 1 "
                       "(100.0 %); too few"),
            std::string::npos)
      << r.out;
  // d2 still has its two values and its test.
  EXPECT_NE(r.out.find("d2: 0 in "), std::string::npos) << r.out;
}

// --sensitivity KEY: the first difference from the neighbour's draws and the exponent, in a line
// of the report and an object of the JSON; another KEY is a usage error.
TEST_F(AnalyzeBatch, SensitivityToAKey) {
  // Only the fixed wording around the step and the exponent is checked, not their values. The two
  // runs take different kinds of key: the neighbour of X is one more, that of D is the next
  // double, "ulp".
  const std::string keys = keyFile(shortCycleKeys());
  const BatchRun r = runBatch({"analyze", "-k", keys, "--steps", "1000", "--sensitivity", "X"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nSensitivity to X, its neighbour one more: the draws first differ at "
                       "step "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" from the keys (the warm-up takes 32), "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("; Lyapunov exponent over 1,000 steps: "), std::string::npos) << r.out;
  const BatchRun json =
      runBatch({"analyze", "-k", keys, "--steps", "1000", "--sensitivity", "D", "--json"});
  EXPECT_NE(json.out.find("\"sensitivity\":{\"key\":\"D\",\"neighbour\":\"ulp\","
                          "\"warm_up\":32,\"bound\":1000,\"first_difference\":"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find(",\"lyapunov_steps\":1000,\"lyapunov\":"), std::string::npos) << json.out;
  // The key must match one of the listed letters exactly: a longer name, a lower-case letter, an
  // empty text and two letters together are all refused, with nothing on standard output.
  for (const char* key : {"Begin", "m", "", "XY"}) {
    const BatchRun bad = runBatch({"analyze", "-k", keys, "--sensitivity", key});
    EXPECT_EQ(bad.status, 2) << key;
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("the key of --sensitivity must be one of M O R B D X Y Z"),
              std::string::npos)
        << bad.err;
  }
}

TEST_F(AnalyzeBatch, JsonIsOneObjectOnALine) {
  const BatchRun r =
      runBatch({"analyze", "--json", "-k", keyFile(shortCycleKeys()), "--steps", "1000000"});
  EXPECT_EQ(r.status, 0) << r.err;
  // An assertion that ends the test, because front() and the substr below need output to look at.
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.front(), '{');
  EXPECT_EQ(r.out.substr(r.out.size() - 3), "]}\n");
  // The first newline being the last character proves that the object stands on a single line.
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
  // The byte figures are whole bytes of 8 steps: 1,000,000 / 8 is 125,000 and 138,930 / 8 is
  // 17,366, the remainder dropped. The autocorrelation is matched by its first digits only.
  for (const char* part :
       {"{\"bound\":1000000,\"bound_bytes\":125000,\"most_file_steps\":81408,\"steps\":401073,"
        "\"cycle\":{\"tail\":152352,\"period\":138930,"
        "\"period_bytes\":17366,\"repeat_bytes\":36410},",
        "\"negative_stream_errors\":{\"x\":0,\"y\":0,\"z\":0,\"total\":0},",
        "\"autocorrelation\":[0.83", "\"pairs\":{\"ranges\":16,\"kept\":6,\"pairs\":398953,",
        "\"d1\":{\"positions\":16,\"occurring\":10,", "\"below\":0,\"above\":0,\"counts\":[",
        "\"findings\":[\"the stream repeats every 138,930 steps"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  }
  // Without a cycle within the bound, and with the errors counted.
  const BatchRun errors = runBatch(
      {"analyze", "--json", "-k", keyFile(test::negativeStreamKeys()), "--steps", "100000"});
  // With no cycle found the run goes to its bound, so the steps equal the 100,000 asked for. The
  // total is the sum of the three streams, 0 + 3 + 7.
  EXPECT_NE(errors.out.find("\"steps\":100000,\"cycle\":null,\"negative_stream_errors\":{"
                            "\"x\":0,\"y\":3,\"z\":7,\"total\":10}"),
            std::string::npos)
      << errors.out;
  // d2's values beyond 0 and 1, and the finding of the bits lost.
  EXPECT_NE(errors.out.find(",\"below\":3,\"above\":1,\"runs\":{"), std::string::npos)
      << errors.out;
  // The one draw counted here is the "above":1 of d2 checked before it.
  EXPECT_NE(errors.out.find("\"1 of 100,000 draws give d2 of 2 or more: bits that decrypt as 0, "
                            "whatever they were\""),
            std::string::npos)
      << errors.out;
}

// On a terminal: the progress on standard error, wiped at the end, and the histograms.
TEST_F(AnalyzeBatch, OnATerminalProgressAndHistograms) {
  const BatchRun r =
      runBatch({"analyze", "-k", keyFile(shortCycleKeys()), "--steps", "1000000"}, kOnTerminals);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("\rstream ["), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\rtail   ["), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("of 1,000,000 steps"), std::string::npos) << r.err;
  // The search starts one character before the end, so it skips the final carriage return and
  // finds the one before it. What lies between must be all blanks: in "\r", five blanks, "\r", the
  // size is 7 and wipe is 0, which leaves 7 - 0 - 2 = 5 characters.
  const std::size_t wipe = r.err.rfind('\r', r.err.size() - 2);
  ASSERT_NE(wipe, std::string::npos);
  EXPECT_EQ(r.err.substr(wipe + 1, r.err.size() - wipe - 2),
            std::string(r.err.size() - wipe - 2, ' '));
  EXPECT_EQ(r.err.back(), '\r');
  // Sixteen positions, a row each; the fullest row has the whole bar.
  EXPECT_NE(r.out.find("\nd1:\n    1 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  16 "), std::string::npos) << r.out;
  // Position 8 is the most frequent, with the 32.6 % of the full report, so its bar has the full
  // 50 marks and the others are scaled to it.
  EXPECT_NE(r.out.find("    8 " + std::string(50, '#') + " 32.6 %\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nd3:\n"), std::string::npos) << r.out;
  // A thousand positions take runs of 63 a row.
  KeySet wide = shortCycleKeys();
  // 1,000 positions in runs of 63 make 16 rows; the last starts at 15 * 63 + 1 = 946 and holds the
  // remaining 55.
  wide.BlockSize = 1000;
  const BatchRun rows =
      runBatch({"analyze", "-k", keyFile(wide, "w.key"), "--steps", "5000"}, kOnTerminals);
  EXPECT_NE(rows.out.find("\n       1-63 "), std::string::npos) << rows.out;
  EXPECT_NE(rows.out.find("\n   946-1000 "), std::string::npos) << rows.out;
}

TEST_F(AnalyzeBatch, BadStepsAreUsageErrorsAndBadKeysOneLine) {
  const std::string keys = keyFile(shortCycleKeys());
  // Only a plain whole number from 1 up is taken: an exponent, a sign, a word and an empty text
  // are refused, and so is 2 to the power 64, one more than a 64-bit unsigned integer holds.
  for (const char* steps : {"0", "-5", "1e9", "ten", "", "18446744073709551616"}) {
    const BatchRun r = runBatch({"analyze", "-k", keys, "--steps", steps});
    EXPECT_EQ(r.status, 2) << steps;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("morvathelin analyze --help"), std::string::npos) << r.err;
  }
  // The command line is right here and the key file's content is not, so the status is 1 instead
  // of 2 and the message names the file, the key and its line.
  KeySet zero = shortCycleKeys();
  zero.M = 0;
  const std::string zeroKeys = keyFile(zero, "zero.key");
  const BatchRun r = runBatch({"analyze", "-k", zeroKeys, "--steps", "10"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // Searching backwards from position 0 can match only at the very start, so this checks how the
  // message begins and leaves its ending open.
  EXPECT_EQ(r.err.rfind("morvathelin: " + zeroKeys + ": key M (line 2) is below 1, ", 0), 0)
      << r.err;
}

}  // namespace
}  // namespace morv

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
  test::BatchHostSetup setup;
  setup.errIsTerminal = true;
  setup.outIsTerminal = true;
  return setup;
}();

using test::shortCycleKeys;

class AnalyzeBatch : public ::testing::Test {
 protected:
  std::string keyFile(const KeySet& keys, const std::string& name = "k.key") {
    dir.write(name, test::KeyFileBuilder(keys).text());
    return (dir.path() / name).string();
  }
  test::TempDir dir;
};

TEST_F(AnalyzeBatch, TellsTheCycleErrorsSpreadAndFindings) {
  const std::string keys = keyFile(shortCycleKeys());
  const BatchRun r = runBatch({"analyze", "--keys", keys, "--steps", "1000000"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Keys: " + keys +
                " (blocks of 16 bytes, 8 bits)\n"
                "Steps: 401,073 after the warm-up\n"
                "Cycle: tail 152,352 and period 138,930 steps (a period of 17,366 bytes of "
                "plaintext)\n"
                "Negative stream errors: X 0 Y 0 Z 0\n"
                "d1: 10 of 16 positions, the most frequent 32.6 %; chi-square 1235622.3 (15 "
                "degrees), p 0\n"
                "d3: 16 of 16 positions, the most frequent 6.3 %; chi-square 28.5 (15 degrees), "
                "p 0.0188\n"
                "d2: 1 in 50.1 % of the draws\n"
                "\n"
                "Finding: the stream repeats every 138,930 steps after a tail of 152,352: a file "
                "of more than about 36,410 bytes reuses its table draws\n"
                "Finding: d1 takes 10 of 16 positions, 4 of them 94 % of the draws\n");
}

TEST_F(AnalyzeBatch, JsonIsOneObjectOnALine) {
  const BatchRun r =
      runBatch({"analyze", "--json", "-k", keyFile(shortCycleKeys()), "--steps", "1000000"});
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.front(), '{');
  EXPECT_EQ(r.out.substr(r.out.size() - 3), "]}\n");
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
  for (const char* part :
       {"{\"bound\":1000000,\"steps\":401073,\"cycle\":{\"tail\":152352,\"period\":138930,"
        "\"period_bytes\":17366,\"repeat_bytes\":36410},",
        "\"negative_stream_errors\":{\"x\":0,\"y\":0,\"z\":0,\"total\":0},",
        "\"d1\":{\"positions\":16,\"occurring\":10,", "\"below\":0,\"above\":0,\"counts\":[",
        "\"findings\":[\"the stream repeats every 138,930 steps"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  }
  // Without a cycle within the bound, and with the errors counted.
  const BatchRun errors = runBatch(
      {"analyze", "--json", "-k", keyFile(test::negativeStreamKeys()), "--steps", "60000"});
  EXPECT_NE(errors.out.find("\"steps\":60000,\"cycle\":null,\"negative_stream_errors\":{\"x\":0,"
                            "\"y\":3,\"z\":6,\"total\":9}"),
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
  const std::size_t wipe = r.err.rfind('\r', r.err.size() - 2);
  ASSERT_NE(wipe, std::string::npos);
  EXPECT_EQ(r.err.substr(wipe + 1, r.err.size() - wipe - 2),
            std::string(r.err.size() - wipe - 2, ' '));
  EXPECT_EQ(r.err.back(), '\r');
  // Sixteen positions, a row each; the fullest row has the whole bar.
  EXPECT_NE(r.out.find("\nd1:\n    1 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  16 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    8 " + std::string(50, '#') + " 32.6 %\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nd3:\n"), std::string::npos) << r.out;
  // A thousand positions take runs of 63 a row.
  KeySet wide = shortCycleKeys();
  wide.BlockSize = 1000;
  const BatchRun rows =
      runBatch({"analyze", "-k", keyFile(wide, "w.key"), "--steps", "5000"}, kOnTerminals);
  EXPECT_NE(rows.out.find("\n       1-63 "), std::string::npos) << rows.out;
  EXPECT_NE(rows.out.find("\n   946-1000 "), std::string::npos) << rows.out;
}

TEST_F(AnalyzeBatch, BadStepsAreUsageErrorsAndBadKeysOneLine) {
  const std::string keys = keyFile(shortCycleKeys());
  for (const char* steps : {"0", "-5", "1e9", "ten", "", "18446744073709551616"}) {
    const BatchRun r = runBatch({"analyze", "-k", keys, "--steps", steps});
    EXPECT_EQ(r.status, 2) << steps;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("morvathelin analyze --help"), std::string::npos) << r.err;
  }
  KeySet zero = shortCycleKeys();
  zero.M = 0;
  const std::string zeroKeys = keyFile(zero, "zero.key");
  const BatchRun r = runBatch({"analyze", "-k", zeroKeys, "--steps", "10"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("morvathelin: " + zeroKeys + ": key M (line 2) is below 1, ", 0), 0)
      << r.err;
}

}  // namespace
}  // namespace morv

#include "batch/batch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "support/key_file_builder.h"
#include "support/key_sets.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

struct BatchRun {
  int status;
  std::string out;
  std::string err;
};

BatchRun run(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream in;
  const int status = RunBatch(args, in, out, err);
  return {status, out.str(), err.str()};
}

const std::string kVectors = MORV_VECTORS;

TEST(BatchCheck, ReportsCountsAndTheSummaryRowOfTheScreen) {
  const BatchRun errors =
      run({"check", "--keys", kVectors + "/v5_m1e15_py8.key", "--iterations", "60000"});
  EXPECT_EQ(errors.status, 0) << errors.err;
  EXPECT_EQ(errors.out,
            "Iterations: 60000\nErrors: X 0 Y 3 Z 6\n"
            "There Were 9  In 60000  Iterations, Or 0.0150%\n");
  const BatchRun none = run({"check", "--iterations", "0", "--keys", kVectors + "/v2_b17_py7.key"});
  EXPECT_EQ(none.out,
            "Iterations: 0\nErrors: X 0 Y 0 Z 0\nThere Were No Errors In 0  Iterations\n");
}

TEST(BatchCheck, KeyFilesThatCannotBeUsedAreOneLineNamingTheFileAndStatus1) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder.key");
  // Opening a pipe that no one writes would block for ever.
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.key").c_str(), 0600), 0);
  dir.write("short.key", test::KeyFileBuilder(test::suggestedKeys()).endAfter(1).text());
  KeySet zero = test::suggestedKeys();
  zero.M = 0;
  dir.write("zero.key", test::KeyFileBuilder(zero).text());
  KeySet big = test::suggestedKeys();
  big.BlockSize = 2000;
  dir.write("big.key", test::KeyFileBuilder(big).text());
  const struct {
    std::string file;
    std::string message;
  } cases[] = {{"missing.key", "File not found"}, {"folder.key", "Access denied"},
               {"pipe.key", "Access denied"},     {"short.key", "Input past end of file"},
               {"zero.key", "Division by zero"},  {"big.key", "Subscript out of range"}};
  for (const auto& c : cases) {
    const std::string keyFile = (dir.path() / c.file).string();
    const BatchRun r = run({"check", "--keys", keyFile, "--iterations", "5"});
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_TRUE(r.out.empty()) << c.file;
    EXPECT_EQ(r.err, "morvathelin: " + keyFile + ": " + c.message + "\n");
  }
}

TEST(BatchCheck, BadArgumentsPrintTheUsageAndStatus2) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"crack"},
                                             {"check"},
                                             {"check", "--keys", "k"},
                                             {"check", "--keys", "k", "--iterations", "-1"},
                                             {"check", "--keys", "k", "--iterations", "12x"},
                                             {"check", "--keys", "k", "--iterations"},
                                             {"check", "--keys", "k", "--iterations", "1", "-v"}}) {
    const BatchRun r = run(args);
    EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args.back());
    EXPECT_NE(r.err.find("morvathelin check --keys KEYFILE --iterations N"), std::string::npos);
  }
}

}  // namespace
}  // namespace morv

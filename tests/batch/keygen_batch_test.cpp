#include "batch/keygen_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/subcommands.h"
#include "cipher/file_cipher.h"
#include "keys/key_draw.h"
#include "support/batch_run.h"
#include "support/file_probes.h"
#include "support/fixed_host.h"
#include "support/temp_dir.h"
#include "text/report_numbers.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

using test::BatchRun;
using test::runBatch;

// keygen with a random source whose values the test knows.
BatchRun keygen(const std::vector<std::string>& args, RandomSource& random) {
  // Calls the subcommand directly instead of through runBatch, which has no parameter for a random
  // source. The arguments still begin with the subcommand's name.
  return test::runOnBatchHost([&](BatchHost& host) {
    return RunKeygenSubcommand(parseSubcommandArguments(args), host, random);
  });
}

// The last line of keygen: what it judged, and what it left to analyze.
std::string judgedLine(const std::string& steps, const std::string& fileSteps) {
  return "keygen: judged: no cycle within " + steps +
         " steps (a file of these keys draws at most " + fileSteps +
         "), no negative stream errors; not judged: the spread of d1 and d3 (analyze finds d1 "
         "uneven in every key set, a trait of the generator)\n";
}

// A fixed random source gives a fixed file. The draws come in the order M, O, R, B, D, X, Y, Z,
// Begin and Block Size, each the fraction it is of its range: M is drawn among the odd numbers,
// 2 x (5,000,000 + 0.5 x 495,000,000) + 1 = 505,000,001 (3 x 168,333,367) and then 416,054,687,
// a prime; O is 5 + 0.25 x 16; X is M / 10 + 0.375 of the 374,449,219 numbers from there to
// M - 1, rounded down; Block Size 16 + 0.3 x 985.
TEST(KeygenBatch, AFixedRandomSourceGivesAFixedFile) {
  test::TempDir dir;
  const std::string key = (dir.path() / "fixed.key").string();
  const std::vector<double> values = {0.5,   0.41015625, 0.25,   0.75,   0.125, 0.875,
                                      0.375, 0.625,      0.0625, 0.9375, 0.3};
  test::FixedRandom random(values);
  const BatchRun r = keygen({"keygen", "--steps", "100000", key}, random);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.read("fixed.key"),
            "drawn by morvathelin keygen\r\n"
            "\"Key   M     = \",416054687\r\n"
            "\"Key   O     = \",9\r\n"
            "\"Key   R     = \",43\r\n"
            "\"Key   B     = \",1.5\r\n"
            "\"Key   D     = \",.0269\r\n"
            "\"Key   X     = \",182023925\r\n"
            "\"Key   Y     = \",1144476\r\n"
            "\"Key   Z     = \",17882\r\n"
            "\"Begin       = \",938\r\n"
            "\"Block Size  = \",311\r\n"
            "\"Printable   = \",\"Y\"\r\n"
            "\"Bits 7/8    = \",\"8\"\r\n");
  EXPECT_EQ(test::permissionsOf(key), 0600U);
  // 10,162 bytes take 33 blocks of 311, 10,263 bytes of 8 steps, and 9 fill pairs.
  EXPECT_EQ(r.err, "keygen: " + key +
                       ": keys drawn for blocks of 311 bytes, 8 bits, printable, M a prime of 9 "
                       "digits\n" +
                       judgedLine("100,000", "82,113"));
  // The choices, and the file to standard output.
  test::FixedRandom again(values);
  const BatchRun chosen = keygen({"keygen", "--steps", "1000", "--block-size", "64", "--bits", "7",
                                  "--printable", "N", "--comment", " mine, with commas ", "-"},
                                 again);
  EXPECT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_EQ(chosen.out.substr(0, chosen.out.find("\"Key   O")),
            " mine, with commas \r\n\"Key   M     = \",416054687\r\n");
  EXPECT_NE(chosen.out.find("\"Block Size  = \",64\r\n\"Printable   = \",\"N\"\r\n\"Bits 7/8    "
                            "= \",\"7\"\r\n"),
            std::string::npos)
      << chosen.out;
  // 159 blocks of 64 bytes, 7 steps each, and no fill.
  EXPECT_EQ(chosen.err.substr(chosen.err.rfind("keygen: judged")), judgedLine("1,000", "71,232"));
}

// Keys drawn by the system's source load in every subcommand, pass the check, and differ.
TEST(KeygenBatch, DrawnKeySetsLoadPassTheCheckAndDiffer) {
  test::TempDir dir;
  // A set drops duplicates, so 200 entries at the end prove that no two files are equal.
  std::set<std::string> files;
  for (int i = 0; i < 200; ++i) {
    const std::string key = (dir.path() / ("k" + std::to_string(i) + ".key")).string();
    const BatchRun made = runBatch({"keygen", "--steps", "2000", key});
    ASSERT_EQ(made.status, 0) << made.err;
    const BatchRun checked = runBatch({"check", "-k", key, "--iterations", "5000"});
    ASSERT_EQ(checked.status, 0) << checked.err;
    EXPECT_NE(checked.out.find("There Were No Errors In 5000  Iterations"), std::string::npos)
        << checked.out;
    files.insert(dir.read("k" + std::to_string(i) + ".key"));
  }
  EXPECT_EQ(files.size(), 200U);
}

// A key file of keygen's encrypts and decrypts the vectors' plaintexts.
TEST(KeygenBatch, ItsKeysEncryptAndDecrypt) {
  test::TempDir dir;
  const std::string key = (dir.path() / "k.key").string();
  ASSERT_EQ(runBatch({"keygen", "--steps", "1000", "--block-size", "17", key}).status, 0);
  const std::string vectors = MORV_VECTORS;
  for (const char* plain : {"v1_b16_py8.plain", "v3_b100_pn8.plain", "v4_b1000_pn7.plain"}) {
    // Both names are used again for each plaintext, so from the second round on the runs meet the
    // files of the round before.
    const std::string enc = (dir.path() / "p.enc").string();
    const std::string dec = (dir.path() / "p.dec").string();
    ASSERT_EQ(runBatch({"encrypt", "-k", key, "-w", vectors + "/" + plain, enc}).status, 0)
        << plain;
    const BatchRun back = runBatch({"decrypt", "-k", key, "-w", enc, dec});
    ASSERT_EQ(back.status, 0) << back.err;
    std::ostringstream original;
    original << std::ifstream(vectors + "/" + plain, std::ios::binary).rdbuf();
    // Decryption gives whole blocks: the plaintext, then its block completion.
    EXPECT_EQ(dir.read("p.dec").substr(0, original.str().size()), original.str()) << plain;
  }
}

TEST(KeygenBatch, AFileThereIsKeptUnlessOverwriteIsGiven) {
  test::TempDir dir;
  dir.write("k.key", "mine");
  const std::string key = (dir.path() / "k.key").string();
  const BatchRun kept = runBatch({"keygen", "--steps", "100", key});
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.err, "morvathelin: " + key + ": already exists (--overwrite replaces it)\n");
  EXPECT_EQ(dir.read("k.key"), "mine");
  const BatchRun replaced = runBatch({"keygen", "--steps", "100", "--overwrite", key});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  // The 27 characters of the default comment and its CR LF; the lines after it are drawn at
  // random.
  EXPECT_EQ(dir.read("k.key").substr(0, 29), "drawn by morvathelin keygen\r\n");
}

// The figures the help gives for the default: the most steps a file draws under any key set in
// keygen's ranges, and how far beyond them the search looks.
TEST(KeygenBatch, TheDefaultStepsReachFarBeyondWhatAFileDraws) {
  std::uint64_t most = 0;
  for (int blockSize = KeyDrawRanges::kMinBlockSize; blockSize <= KeyDrawRanges::kMaxBlockSize;
       ++blockSize) {
    for (const bool printable : {true, false}) {
      for (const bool eightBits : {true, false}) {
        KeySet keys;
        keys.BlockSize = blockSize;
        keys.Printable = printable ? "Y" : "N";
        keys.Bits = eightBits ? "8" : "7";
        most = std::max(most, mostFileSteps(keys));
      }
    }
  }
  EXPECT_EQ(most, kKeygenMostFileSteps);
  // Every cycle whose tail and period are below a third of the steps is found.
  EXPECT_GE(kKeygenSteps / 3, 30 * kKeygenMostFileSteps);
  const BatchRun help = runBatch({"keygen", "--help"});
  for (const std::uint64_t figure : {kKeygenSteps, kKeygenMostFileSteps}) {
    EXPECT_NE(help.out.find(groupedDigits(figure)), std::string::npos) << figure;
  }
  // Without --steps the default is taken.
  test::TempDir dir;
  const BatchRun made = runBatch({"keygen", (dir.path() / "k.key").string()});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.err.find("keygen: judged: no cycle within 10,000,000 steps"), std::string::npos)
      << made.err;
}

TEST(KeygenBatch, BadArgumentsAreUsageErrorsAndMakeNoFile) {
  test::TempDir dir;
  const std::string key = (dir.path() / "k.key").string();
  // 15 and 1001 lie just outside the block sizes allowed, 16 to 1000. A line end in the comment
  // would split the one line it has in the key file.
  const std::vector<std::vector<std::string>> cases = {
      {"--block-size", "15"},   {"--block-size", "1001"},
      {"--block-size", "64.5"}, {"--bits", "9"},
      {"--printable", "yes"},   {"--comment", "two\nlines"},
      {"--steps", "0"},         {"--comment", std::string(70'000, 'c')},
  };
  for (const std::vector<std::string>& options : cases) {
    std::vector<std::string> args = {"keygen"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(key);
    const BatchRun r = runBatch(args);
    // The option's value is cut to 20 characters so that the 70,000-character comment does not
    // flood a failure message.
    EXPECT_EQ(r.status, 2) << options[0] << " " << options[1].substr(0, 20);
    EXPECT_NE(r.err.find("Try 'morvathelin keygen --help'"), std::string::npos) << r.err;
    // The path is valid and free, so a file here would mean that the output was made before the
    // options were checked.
    EXPECT_FALSE(fs::exists(key));
  }
  EXPECT_EQ(runBatch({"keygen"}).status, 2);
}

}  // namespace
}  // namespace morv

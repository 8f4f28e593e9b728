/*
 * Checks the parsing of sweep grids and shards directly, then the sweep command as a user runs it.
 * The grid tests parse a text and look at the values of its axes, the key set at an index, or the
 * words of the refusal. The command tests share a fixture that puts a key file in a temporary
 * directory and runs one small grid from it. The tests of resuming and of shards first write a
 * whole sweep, then hold the other way of getting there to its bytes. Key sets are counted from 0
 * throughout, and that index is what orders, resumes and splits a sweep.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "batch/batch_arguments.h"
#include "batch/sweep_grid.h"
#include "support/batch_run.h"
#include "support/key_file_builder.h"
#include "support/key_sets.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

namespace fs = std::filesystem;
using test::BatchRun;
using test::runBatch;

// Looks at the first axis only, so it suits grids of a single key. The values are returned as a
// copy, since the parsed grid is gone when the function returns.
std::vector<double> valuesOf(const std::string& grid) {
  return parseSweepGrid(grid).axes().front().values;
}

TEST(SweepGrid, SpacesEachAxisAsAsked) {
  const struct {
    const char* grid;
    std::vector<double> values;
  } cases[] = {
      {"R=20..60:5", {20, 30, 40, 50, 60}},
      {"D=0.01..0.02:2", {0.01, 0.02}},
      {"X=100..10000:log:3", {100, 1000, 10000}},
      // The first prime from 10, from the middle point of 11 and 997 in the log (104.7), and the
      // last up to 1000.
      {"M=10..1000:primes:3", {11, 107, 997}},
      // Points that fall on one prime take the next ones.
      {"M=2..13:primes:6", {2, 3, 5, 7, 11, 13}},
      {"Begin=7", {7}},
      {"B=2.5..9:1", {2.5}},
  };
  for (const auto& c : cases) {
    const std::vector<double> values = valuesOf(c.grid);
    ASSERT_EQ(values.size(), c.values.size()) << c.grid;
    for (std::size_t i = 0; i < values.size(); ++i) {
      // The tolerance is relative, because points spaced in the log need not come out exact: the
      // middle of 100 to 10000 may miss 1000 by a rounding. This needs expected values above 0.
      EXPECT_NEAR(values[i], c.values[i], 1e-9 * c.values[i]) << c.grid << " value " << i;
    }
  }
}

TEST(SweepGrid, NumbersKeySetsWithTheFirstAxisSlowest) {
  const SweepGrid grid = parseSweepGrid("M=1009..1013:primes:2,R=20..30:3");
  ASSERT_EQ(grid.size(), 6u);
  const KeySet base = test::suggestedKeys();
  // With three values of R to each M, index 4 is 1 x 3 + 1: the second prime, 1013, and the middle
  // R, 25. Keys that the grid does not name stay those of the base.
  const KeySet fourth = grid.keySet(base, 4);
  EXPECT_EQ(fourth.M, 1013);
  EXPECT_EQ(fourth.R, 25);
  EXPECT_EQ(fourth.X, base.X);
}

// Each refusal must name its own cause, so a grid refused for another reason fails too. From 20 to
// 23 the one prime is 23, and from 24 to 28 there is none. The limit on key sets holds for the
// product of the axes (10000 x 10000) as well as for one axis alone.
TEST(SweepGrid, RefusesWhatIsNoGrid) {
  const struct {
    const char* grid;
    const char* says;
  } cases[] = {
      {"", "has no '='"},
      {"Q=1..2:2", "names no key"},
      {"M=1..2:2,M=3", "gives the key M twice"},
      {"R=1..x:2", "has 'x' where a number belongs"},
      {"R=1..2", "has no count"},
      {"R=1..2:0", "not a whole number of 1 or more"},
      {"R=1..2:cubic:3", "the spacing 'cubic'"},
      {"R=0..2:log:3", "above 0 for log"},
      {"M=20..23:primes:3", "fewer primes than the count"},
      {"M=24..28:primes:1", "fewer primes than the count"},
      {"R=1..2:10000,X=1..2:10000", "more than 10000000 key sets"},
      {"R=1..2:10000001", "more than the 10000000 key sets a grid may hold"},
  };
  for (const auto& c : cases) {
    try {
      parseSweepGrid(c.grid);
      ADD_FAILURE() << c.grid << " was taken";
    } catch (const UsageError& error) {
      EXPECT_NE(error.what.find(c.says), std::string::npos) << c.grid << ": " << error.what;
    }
  }
}

// Shards count from 1 and key sets from 0: 5 leaves 1 when divided by 4, which is the second
// shard's, while 6 leaves 2, the third's.
TEST(SweepGrid, ShardsAreIOfN) {
  EXPECT_TRUE(parseSweepShard("2/4").takes(5));
  EXPECT_FALSE(parseSweepShard("2/4").takes(6));
  for (const char* bad : {"0/4", "5/4", "1", "a/2", "1/0", "1/2/3", "-1/2"}) {
    EXPECT_THROW(parseSweepShard(bad), UsageError) << bad;
  }
}

class Sweep : public ::testing::Test {
 protected:
  Sweep() { dir.write("k.key", test::KeyFileBuilder(test::shortCycleKeys()).text()); }
  std::string at(const std::string& name) const { return (dir.path() / name).string(); }
  // The extra arguments go after the common ones, so they can add options but not give --steps,
  // --grid or --out again.
  BatchRun sweep(const std::string& out, std::vector<std::string> more = {}) const {
    std::vector<std::string> args = {"sweep",   "--keys", at("k.key"), "--grid", kGrid,
                                     "--steps", "400000", "--out",     at(out)};
    args.insert(args.end(), more.begin(), more.end());
    return runBatch(args);
  }
  // Each line keeps its line end, so that lines can be joined and written back to the same bytes.
  // The text must end with a line end; an empty file gives no lines.
  std::vector<std::string> lines(const std::string& name) const {
    std::vector<std::string> all;
    std::string text = dir.read(name);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      all.push_back(text.substr(at, end - at + 1));
      at = end + 1;
    }
    return all;
  }
  // Three primes by two values of R make six key sets, with R changing fastest: even indices have
  // R 20, odd ones 28.
  static constexpr const char* kGrid = "M=1009..10007:primes:3,R=20..28:2";
  test::TempDir dir;
};

TEST_F(Sweep, WritesALineOfKeysAndAnalysisForEachKeySetInOrder) {
  const BatchRun r = sweep("s.jsonl", {"--jobs", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  // Its lines hold keys: the owner's only, as a key file.
  EXPECT_EQ(fs::status(at("s.jsonl")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  const std::vector<std::string> all = lines("s.jsonl");
  ASSERT_EQ(all.size(), 6u);
  // Three jobs may finish in any order, yet the line at each place must carry that place's index.
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(nlohmann::json::parse(all[i])["index"], i);
  }
  // The last key set's analysis is what analyze --json tells of its keys.
  KeySet keys = test::shortCycleKeys();
  // Only R needs changing: the grid's last M, 10007, is already that of the base keys.
  keys.R = 28;
  dir.write("last.key", test::KeyFileBuilder(keys).text());
  const BatchRun analyzed =
      runBatch({"analyze", "--json", "--keys", at("last.key"), "--steps", "400000"});
  ASSERT_EQ(analyzed.status, 0) << analyzed.err;
  const nlohmann::json last = nlohmann::json::parse(all.back());
  EXPECT_EQ(last["analysis"], nlohmann::json::parse(analyzed.out));
  EXPECT_EQ(last["keys"]["M"], 10007);
  EXPECT_EQ(last["keys"]["R"], 28);
  EXPECT_EQ(last["keys"]["X"], 7001);
  EXPECT_EQ(last["steps"], 400000);
  // A key set made from a grid has no file of its own, so its line names none.
  EXPECT_EQ(all.back().find("\"key_file\""), std::string::npos);
}

TEST_F(Sweep, GoesOnWhereARunEndedAndDropsACutLine) {
  ASSERT_EQ(sweep("whole.jsonl").status, 0);
  const std::vector<std::string> whole = lines("whole.jsonl");
  // Two lines out of order (as threads finish), then half of a third, as a kill leaves them.
  dir.write("resumed.jsonl", whole[4] + whole[1] + whole[2].substr(0, 40));
  const BatchRun r = sweep("resumed.jsonl", {"--jobs", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "morvathelin: warning: " + at("resumed.jsonl") +
                       ": dropped a last line that an ended run had cut\n");
  // Key sets 1 and 4 were there already; 0, 2, 3 and 5 had to be run. Equal bytes show that the
  // finished file is also put back into index order.
  EXPECT_EQ(dir.read("resumed.jsonl"), dir.read("whole.jsonl"));
  EXPECT_EQ(fs::status(at("resumed.jsonl")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Sweep, ShardsMergedInIndexOrderAreTheWholeSweep) {
  ASSERT_EQ(sweep("whole.jsonl").status, 0);
  std::vector<std::string> merged;
  for (const char* shard : {"1/4", "2/4", "3/4", "4/4"}) {
    const std::string name = std::string("shard") + shard[0];
    ASSERT_EQ(sweep(name, {"--shard", shard}).status, 0);
    for (const std::string& line : lines(name)) merged.push_back(line);
  }
  // Six key sets in four shards give 0 and 4, 1 and 5, 2, then 3, so the shards' lines joined end
  // to end are not yet in order.
  std::sort(merged.begin(), merged.end(), [](const std::string& a, const std::string& b) {
    return nlohmann::json::parse(a)["index"] < nlohmann::json::parse(b)["index"];
  });
  EXPECT_EQ(merged, lines("whole.jsonl"));
}

TEST_F(Sweep, RefusesStandardOutput) {
  const BatchRun r = runBatch({"sweep", "--keys", at("k.key"), "--grid", kGrid, "--out", "-"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("not to standard output"), std::string::npos) << r.err;
}

TEST_F(Sweep, KeysWhoseStepsFailGiveAFailureLine) {
  const BatchRun r = runBatch({"sweep", "--keys", at("k.key"), "--grid", "D=1e300", "--steps",
                               "1000", "--out", at("f.jsonl")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The grid holds a single key set, so the whole file parses as one JSON value. Steps that fail
  // are a result to record, and the run still ends with status 0.
  const nlohmann::json line = nlohmann::json::parse(dir.read("f.jsonl"));
  EXPECT_FALSE(line.contains("analysis"));
  EXPECT_NE(line["failure"].get<std::string>().find("Overflow"), std::string::npos) << line;
}

TEST_F(Sweep, KeyFilesGiveTheirNamesAndKeys) {
  KeySet other = test::shortCycleKeys();
  other.M = 1009;
  dir.write("other.key", test::KeyFileBuilder(other).text());
  const BatchRun r = runBatch(
      {"sweep", "--steps", "100000", "--out", at("f.jsonl"), at("k.key"), at("other.key")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Without a grid, the key files are the key sets, in the order of the arguments: index 1 is the
  // second file.
  const std::vector<std::string> all = lines("f.jsonl");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(all[1])["key_file"], at("other.key"));
  EXPECT_EQ(nlohmann::json::parse(all[1])["keys"]["M"], 1009);
}

TEST_F(Sweep, RefusesAnOutputNotItsOwnAndLeavesItAsItWas) {
  ASSERT_EQ(sweep("mine.jsonl").status, 0);
  const std::vector<std::string> mine = lines("mine.jsonl");
  dir.write("notes.txt", "a line of notes\n");
  // A tail without a line end is dropped only when it looks like the start of a sweep's line. This
  // one does not, so the file must be refused and keep its tail.
  dir.write("cut-notes.txt", mine[0] + "notes without an end");
  // Key set 1 belongs to shard 2/2, so a run of shard 1/2 must not take this file for its own.
  dir.write("other-shard.jsonl", mine[1]);
  fs::create_directory(at("folder"));
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  fs::create_symlink("k.key", at("key-link"));
  fs::create_symlink("nothing", at("dangling"));
  const struct {
    std::string out;
    std::vector<std::string> more;
    std::string says;
  } cases[] = {
      {"notes.txt", {}, "line 1 is not a line of a sweep"},
      {"cut-notes.txt", {}, "line 2 has no line end and is not a line of a sweep"},
      {"mine.jsonl", {"--steps", "500000"}, "line 1 has other keys or steps than key set 0"},
      {"other-shard.jsonl", {"--shard", "1/2"}, "line 1 is of key set 1, which is not one"},
      {"folder", {}, "is a directory"},
      {"fifo", {}, "is not a regular file"},
      {"key-link", {}, "is the key file"},
      {"k.key", {}, "is the key file"},
      {"dangling", {}, "is a link to nothing"},
  };
  for (const auto& c : cases) {
    // The test for a regular file follows links, so key-link is compared by the key file's bytes.
    // It also keeps the fifo from being read here, which would wait for a writer.
    const std::string before = fs::is_regular_file(at(c.out)) ? dir.read(c.out) : "";
    std::vector<std::string> more = c.more;
    // --steps given twice is a usage error: the case's own replaces the fixture's.
    std::vector<std::string> args = {"sweep", "--keys", at("k.key"), "--grid",
                                     kGrid,   "--out",  at(c.out)};
    if (std::find(more.begin(), more.end(), "--steps") == more.end()) {
      more.insert(more.end(), {"--steps", "400000"});
    }
    args.insert(args.end(), more.begin(), more.end());
    const BatchRun r = runBatch(args);
    EXPECT_EQ(r.status, 1) << c.out;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.out << ": " << r.err;
    if (fs::is_regular_file(at(c.out))) {
      EXPECT_EQ(dir.read(c.out), before) << c.out;
    }
  }
  // This follows the link, so it shows that no file was created at the link's target.
  EXPECT_FALSE(fs::exists(at("dangling")));
  EXPECT_TRUE(fs::is_fifo(at("fifo")));
}

}  // namespace
}  // namespace morv

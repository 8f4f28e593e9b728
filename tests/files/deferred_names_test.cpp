#include "files/deferred_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/failure.h"
#include "files/output_file.h"
#include "files/output_folder.h"
#include "support/file_probes.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

namespace fs = std::filesystem;
using test::allNamesIn;

class DeferredNamesTest : public ::testing::Test {
 protected:
  fs::path at(const std::string& name) const { return folder.path() / name; }

  test::TempDir folder;
};

// Deferred outputs have no name until the folder completes them, all after one sync; a name
// taken meanwhile fails that output alone, and outputs never completed leave nothing.
TEST_F(DeferredNamesTest, OutputsTakeTheirNamesOnlyWhenTheFolderCompletes) {
  for (const bool unnamed : {true, false}) {
    fs::remove_all(at("out"));
    fs::create_directory(at("out"));
    OutputRules rules;
    rules.deferred = true;
    rules.madeName = true;
    rules.replaceExisting = false;
    WriterHooks hooks;
    hooks.unnamedFiles = unnamed;
    {
      const std::shared_ptr<const OutputFolder> out = OutputFolder::open(at("out"));
      for (const char* name : {"a", "b", "c"}) {
        auto file = createOutputIn(out, name, rules, hooks);
        file->write(std::string("bytes of ") + name);
        file->close();
      }
      EXPECT_EQ(allNamesIn(at("out")).size(), unnamed ? 0u : 3u) << unnamed;
      folder.write("out/b", "taken meanwhile");
      const std::map<std::string, Failure> failures = out->complete();
      ASSERT_EQ(failures.size(), 1u) << unnamed;
      ASSERT_TRUE(failures.contains("b")) << unnamed;
      EXPECT_EQ(failures.at("b").kind(), FailureKind::OutputExists) << unnamed;
      EXPECT_STREQ(failures.at("b").what(), kOutputExists) << unnamed;
      EXPECT_EQ(folder.read("out/a"), "bytes of a");
      EXPECT_EQ(folder.read("out/b"), "taken meanwhile");
      EXPECT_EQ(folder.read("out/c"), "bytes of c");
      EXPECT_EQ(allNamesIn(at("out")), (std::vector<std::string>{"a", "b", "c"})) << unnamed;

      auto never = createOutputIn(out, "never", rules, hooks);
      never->write("never named");
      never->close();
    }
    EXPECT_EQ(allNamesIn(at("out")), (std::vector<std::string>{"a", "b", "c"})) << unnamed;
  }
}

// With a batch, the writer whose output makes the count names those waiting, all whole; the rest
// wait for the sweep, and a failure in a batch is told by the sweep with its own.
TEST_F(DeferredNamesTest, ABatchIsNamedByTheWriterThatCompletesIt) {
  for (const bool unnamed : {true, false}) {
    fs::remove_all(at("out"));
    fs::create_directory(at("out"));
    folder.write("out/b", "taken before");
    OutputRules rules;
    rules.deferred = true;
    rules.deferredBatch = 2;
    rules.madeName = true;
    rules.replaceExisting = false;
    WriterHooks hooks;
    hooks.unnamedFiles = unnamed;
    const std::shared_ptr<const OutputFolder> out = OutputFolder::open(at("out"));
    const auto write = [&](const char* name, bool seenFree) {
      OutputRules these = rules;
      these.nameSeenFree = seenFree;
      auto file = createOutputIn(out, name, these, hooks);
      file->write(std::string("bytes of ") + name);
      file->close();
    };
    write("a", true);
    EXPECT_FALSE(fs::exists(at("out/a"))) << unnamed;
    // Seen free by a listing made before b came: the name is refused when it is given.
    write("b", true);
    EXPECT_EQ(folder.read("out/a"), "bytes of a") << unnamed;
    EXPECT_EQ(folder.read("out/b"), "taken before") << unnamed;
    write("c", true);
    EXPECT_FALSE(fs::exists(at("out/c"))) << unnamed;
    const std::map<std::string, Failure> failures = out->complete();
    ASSERT_EQ(failures.size(), 1u) << unnamed;
    ASSERT_TRUE(failures.contains("b")) << unnamed;
    EXPECT_EQ(failures.at("b").kind(), FailureKind::OutputExists) << unnamed;
    EXPECT_EQ(folder.read("out/c"), "bytes of c") << unnamed;
    EXPECT_EQ(allNamesIn(at("out")), (std::vector<std::string>{"a", "b", "c"})) << unnamed;
  }
}

// A name seen free that is taken by the time it is given is replaced whole where replacing is
// asked for: the entry there goes, and no byte of it stays.
TEST_F(DeferredNamesTest, ANameSeenFreeButTakenIsReplacedWhereReplacingIsAsked) {
  fs::create_directory(at("out"));
  folder.write("out/a", "an older and longer file");
  OutputRules rules;
  rules.deferred = true;
  rules.madeName = true;
  rules.replaceExisting = true;
  rules.nameSeenFree = true;
  const std::shared_ptr<const OutputFolder> out = OutputFolder::open(at("out"));
  auto file = createOutputIn(out, "a", rules);
  file->write("new");
  file->close();
  EXPECT_TRUE(out->complete().empty());
  EXPECT_EQ(folder.read("out/a"), "new");
  EXPECT_EQ(allNamesIn(at("out")), (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace morv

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

}  // namespace
}  // namespace morv

#include "support/faulty_drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "files/disk_drives.h"
#include "support/expect_failure.h"
#include "support/file_probes.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

namespace fs = std::filesystem;
using test::allNamesIn;
using test::kNoLimit;

class FaultyDrivesTest : public ::testing::Test {
 protected:
  FaultyDrivesTest() {
    folder.write("KEYS.TXT", "old keys");
    fs::permissions(folder.path() / "KEYS.TXT", fs::perms(0644));
  }

  // Writes three pieces to the named file and closes it, expecting `text` from the step that
  // fails.
  void writeThreePieces(const std::string& typedName, const char* text) {
    const auto file = faulty.createFile(typedName, FileAccess::OwnerOnly);
    EXPECT_FAILURE(
        {
          file->write("one ");
          file->write(std::string(100'000, '2'));  // passes through the real writer's buffer
          file->write(" three");
          file->close();
        },
        text)
        << typedName;
    EXPECT_FAILURE(file->write("more"), kFileAlreadyClosed) << typedName;
    EXPECT_FAILURE(file->close(), kFileAlreadyClosed) << typedName;
  }

  test::TempDir folder;
  DiskDrives real{folder.path(), {}};
  test::FaultyDrives faulty{real};
};

TEST_F(FaultyDrivesTest, FailedWriteOrCloseLeavesTheTargetAsItWasAndNoTemporaryFile) {
  const struct {
    const char* name;
    void (*fault)(test::FaultyDrives&);
    const char* text;
  } cases[] = {
      {"first write", [](test::FaultyDrives& d) { d.failWrite(1); }, kDiskFull},
      {"a later write", [](test::FaultyDrives& d) { d.failWrite(3); }, kDiskFull},
      {"close", [](test::FaultyDrives& d) { d.failClose(); }, kDiskFull},
      {"close as a rename", [](test::FaultyDrives& d) { d.failClose(kAccessDenied); },
       kAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    faulty.heal();
    c.fault(faulty);
    writeThreePieces("keys.txt", c.text);
    writeThreePieces("NEW.TXT", c.text);
    EXPECT_EQ(folder.read("KEYS.TXT"), "old keys");
    EXPECT_EQ(fs::status(folder.path() / "KEYS.TXT").permissions(), fs::perms(0644));
    EXPECT_EQ(allNamesIn(folder.path()), std::vector<std::string>{"KEYS.TXT"});
  }
}

TEST_F(FaultyDrivesTest, WithoutFaultsEverythingReachesTheRealDrives) {
  const auto file = faulty.createFile("keys.txt", FileAccess::Shared);
  // A fault set after a file was created is not that file's.
  faulty.failWrite(1);
  faulty.failClose();
  file->write("new ");
  file->write("keys");
  file->close();
  EXPECT_EQ(folder.read("KEYS.TXT"), "new keys");
  EXPECT_EQ(faulty.readFile("KEYS.TXT", 3), "new");
  EXPECT_EQ(faulty.list("C:").entries.size(), 1u);
  // The real drives' own failures come through as they are.
  EXPECT_FAILURE(faulty.readFile("A:X", kNoLimit), kInvalidDrive);
  EXPECT_FAILURE(faulty.createFile("*", FileAccess::Shared), kBadFileName);
}

TEST_F(FaultyDrivesTest, FailedCreationAndReadsTouchNothing) {
  folder.write("OTHER.TXT", "other");
  faulty.failCreate();
  faulty.failRead("KEYS.TXT", "File error: Input/output error");
  EXPECT_FAILURE(faulty.createFile("NEW.TXT", FileAccess::Shared), kAccessDenied);
  EXPECT_FAILURE(faulty.readFile("KEYS.TXT", kNoLimit), "File error: Input/output error");
  EXPECT_EQ(faulty.readFile("OTHER.TXT", kNoLimit), "other");
  EXPECT_EQ(allNamesIn(folder.path()), (std::vector<std::string>{"KEYS.TXT", "OTHER.TXT"}));

  faulty.heal();
  EXPECT_EQ(faulty.readFile("KEYS.TXT", kNoLimit), "old keys");
  faulty.createFile("NEW.TXT", FileAccess::Shared)->close();
  EXPECT_EQ(folder.read("NEW.TXT"), "");
}

}  // namespace
}  // namespace morv

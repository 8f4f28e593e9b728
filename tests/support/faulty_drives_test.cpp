/*
 * Runs the fault-injecting drives over real ones in a temporary folder, checking both the failures
 * thrown and what is left on disk. The fixture seeds one existing file, and each test sets faults,
 * works through the wrapper and then inspects the folder directly. Order matters: a created file
 * copies the faults set at that moment, so a fault has to be set before the creation it is meant
 * to affect.
 */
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
    // Set explicitly so that the later permission check doesn't depend on the umask.
    fs::permissions(folder.path() / "KEYS.TXT", fs::perms(0644));
  }

  // Writes three pieces to the named file and closes it, expecting a failure of `kind` from the
  // step that fails.
  void writeThreePieces(const std::string& typedName, FailureKind kind) {
    // Creation stands outside the expected failure: only a write or the close may fail here.
    const auto file = faulty.createFile(typedName, FileAccess::OwnerOnly);
    EXPECT_FAILURE(
        {
          file->write("one ");
          file->write(std::string(100'000, '2'));  // passes through the real writer's buffer
          file->write(" three");
          file->close();
        },
        kind, failureText(kind))
        << typedName;
    // The fault dropped the real writer, so further calls report a closed file, not the first
    // failure again.
    EXPECT_FAILURE(file->write("more"), FailureKind::AlreadyClosed, kFileAlreadyClosed)
        << typedName;
    EXPECT_FAILURE(file->close(), FailureKind::AlreadyClosed, kFileAlreadyClosed) << typedName;
  }

  // Declaration order matters: real is built on the folder's path, and faulty holds a reference to
  // real.
  test::TempDir folder;
  DiskDrives real{folder.path(), {}};
  test::FaultyDrives faulty{real};
};

TEST_F(FaultyDrivesTest, FailedWriteOrCloseLeavesTheTargetAsItWasAndNoTemporaryFile) {
  const struct {
    const char* name;
    void (*fault)(test::FaultyDrives&);
    FailureKind kind;
  } cases[] = {
      {"first write", [](test::FaultyDrives& d) { d.failWrite(1); }, FailureKind::DiskFull},
      {"a later write", [](test::FaultyDrives& d) { d.failWrite(3); }, FailureKind::DiskFull},
      {"close", [](test::FaultyDrives& d) { d.failClose(); }, FailureKind::DiskFull},
      {"close as a rename", [](test::FaultyDrives& d) { d.failClose(kAccessDenied); },
       FailureKind::AccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the write fault of the third case would still fire in the close cases, before
    // close() is reached.
    faulty.heal();
    c.fault(faulty);
    writeThreePieces("keys.txt", c.kind);
    // Writes are counted per file, so the same fault strikes this new file at the same piece.
    writeThreePieces("NEW.TXT", c.kind);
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
  // The limit of 3 bytes cuts "new keys" to "new".
  EXPECT_EQ(faulty.readFile("KEYS.TXT", 3), "new");
  EXPECT_EQ(faulty.list("C:").entries.size(), 1u);
  // The real drives' own failures come through as they are.
  EXPECT_FAILURE(faulty.readFile("A:X", kNoLimit), FailureKind::InvalidDrive, kInvalidDrive);
  EXPECT_FAILURE(faulty.createFile("*", FileAccess::Shared), FailureKind::BadFileName,
                 kBadFileName);
}

TEST_F(FaultyDrivesTest, FailedCreationAndReadsTouchNothing) {
  folder.write("OTHER.TXT", "other");
  faulty.failCreate();
  // This text belongs to no kind in faultOf's table, so it arrives unchanged as a FileError.
  faulty.failRead("KEYS.TXT", "File error: Input/output error");
  EXPECT_FAILURE(faulty.createFile("NEW.TXT", FileAccess::Shared), FailureKind::AccessDenied,
                 kAccessDenied);
  EXPECT_FAILURE(faulty.readFile("KEYS.TXT", kNoLimit), FailureKind::FileError,
                 "File error: Input/output error");
  // The read fault matches one exact typed name, so other files still read normally.
  EXPECT_EQ(faulty.readFile("OTHER.TXT", kNoLimit), "other");
  EXPECT_EQ(allNamesIn(folder.path()), (std::vector<std::string>{"KEYS.TXT", "OTHER.TXT"}));

  faulty.heal();
  EXPECT_EQ(faulty.readFile("KEYS.TXT", kNoLimit), "old keys");
  // Closing without a write still creates the file, empty.
  faulty.createFile("NEW.TXT", FileAccess::Shared)->close();
  EXPECT_EQ(folder.read("NEW.TXT"), "");
}

}  // namespace
}  // namespace morv

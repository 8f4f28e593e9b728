/*
 * Checks how DiskDrives maps typed drive names onto host folders, and what reading, writing and
 * listing do with them. The fixture makes C: and D: two folders of one temporary directory; tests
 * act through the drives and then look at the host files directly. Names go through a check of
 * their shape, then the drive, then the folders and the file, each with its own failure text. A
 * written file takes its place only on close. The last tests cover the text form of a drive
 * mapping.
 */
#include "host/disk_drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

// Runs `action` and checks that it fails with exactly `text`.
void expectFailure(const std::function<void()>& action, const std::string& text,
                   const std::string& context) {
  // Only Failure is caught; an exception of another type leaves this function and fails the whole
  // test. ADD_FAILURE does not throw, so the caller's loop goes on to its next case.
  try {
    action();
    ADD_FAILURE() << context << ": no failure, expected \"" << text << "\"";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.what(), text) << context;
  }
}

// Unlike DiskDrives::list, this includes names starting with a dot, so a leftover temporary file
// would show. Sorted because directory_iterator gives no fixed order; the order is by bytes,
// capitals before small letters.
std::vector<std::string> allNamesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The mask drops the file type bits of st_mode, so that the result compares directly with a mode
// such as 0600.
mode_t permissionsOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// C: and D: are folders of one temporary directory, so that a name climbing out of C: would
// find the file beside it.
class DiskDrivesTest : public ::testing::Test {
 protected:
  DiskDrivesTest() {
    base.write("c/TOP.TXT", "top");
    base.write("c/Sub/Inner/Deep.Txt", "deep");
    base.write("d/KEY.TXT", "on d");
    base.write("OUTSIDE.TXT", "outside");
  }

  fs::path c() const { return base.path() / "c"; }
  fs::path d() const { return base.path() / "d"; }
  // Reads the host file without going through the drives, so a mistake in their name look-up
  // cannot hide a wrong write.
  std::string onC(const std::string& relative) const { return base.read("c/" + relative); }

  // The close is what puts the file in place; without it the bytes would be dropped with the
  // writer.
  void writeFile(const std::string& typedName, const std::string& bytes,
                 FileAccess access = FileAccess::Shared) {
    const auto file = drives.createFile(typedName, access);
    file->write(bytes);
    file->close();
  }

  test::TempDir base;
  // Must stay below base, whose path it uses: members are built in the order they are declared.
  // Both are built before the constructor body writes the files, so DiskDrives is set up before
  // those files exist.
  DiskDrives drives{base.path() / "c", {{'d', base.path() / "d"}}};
};

// A name without a letter is on C:, and one without a leading backslash still starts at the
// drive's root. Slashes work as backslashes, while "." and doubled separators are skipped. ".." at
// the root stays there: Sub\..\..\Sub goes into Sub, back to the root, stays, and enters Sub
// again.
TEST_F(DiskDrivesTest, NamesFindFilesOnTheirDrive) {
  const struct {
    const char* typed;
    const char* bytes;
  } cases[] = {
      {"TOP.TXT", "top"},
      {"C:TOP.TXT", "top"},
      {"c:TOP.TXT", "top"},
      {"\\TOP.TXT", "top"},
      {"C:\\TOP.TXT", "top"},
      {"D:KEY.TXT", "on d"},
      {"d:\\KEY.TXT", "on d"},
      {"Sub\\Inner\\Deep.Txt", "deep"},
      {"C:/Sub/Inner/Deep.Txt", "deep"},
      {"Sub\\.\\Inner\\\\Deep.Txt", "deep"},
      {"Sub\\Inner\\..\\..\\TOP.TXT", "top"},
      {"..\\TOP.TXT", "top"},
      {"C:\\..\\..\\TOP.TXT", "top"},
      {"Sub\\..\\..\\Sub\\Inner\\Deep.Txt", "deep"},
  };
  for (const auto& c : cases) {
    try {
      EXPECT_EQ(drives.readFile(c.typed), c.bytes) << c.typed;
    } catch (const Failure& failure) {
      ADD_FAILURE() << c.typed << ": " << failure.what();
    }
  }
}

// A missing last part is "file not found"; an earlier part that is missing, or is a file as in
// TOP.TXT\X, is "path not found". A folder read as a file is "access denied".
TEST_F(DiskDrivesTest, NamesThatFindNothing) {
  const struct {
    const char* typed;
    const char* text;
  } cases[] = {
      {"E:TOP.TXT", DiskDrives::kInvalidDrive},
      {"1:TOP.TXT", DiskDrives::kInvalidDrive},
      {"..\\OUTSIDE.TXT", DiskDrives::kFileNotFound},  // ".." stays at the drive root
      {"D:TOP.TXT", DiskDrives::kFileNotFound},
      {"MISSING.TXT", DiskDrives::kFileNotFound},
      {"Nowhere\\TOP.TXT", DiskDrives::kPathNotFound},
      {"TOP.TXT\\X", DiskDrives::kPathNotFound},
      {"Sub", DiskDrives::kAccessDenied},
  };
  for (const auto& c : cases) {
    expectFailure([&] { drives.readFile(c.typed); }, c.text, c.typed);
  }
}

// The shape is checked before the drive: E:C:TOP.TXT is a bad name although E: is not mapped
// either. C:.. and Sub\.. end at the root and leave no file name.
TEST_F(DiskDrivesTest, MalformedNamesAreRefusedBeforeAnyLookUp) {
  const char* const names[] = {
      "A:C:TOP.TXT", "C:D:TOP.TXT", "E:C:TOP.TXT", "",        "C:",     ":TOP.TXT",
      "TOP:TXT",     "*.TXT",       "TOP?.TXT",    "\"TOP\"", "A<B",    "A>B",
      "A|B",         "TOP\tTXT",    "\\",          "C:..",    "Sub\\.."};
  for (const char* name : names) {
    expectFailure([&] { drives.readFile(name); }, DiskDrives::kBadFileName, name);
    expectFailure([&] { drives.createFile(name, FileAccess::Shared); }, DiskDrives::kBadFileName,
                  name);
  }
  // The length is given because a string built from the literal alone would end at TOP.
  expectFailure([&] { drives.readFile(std::string("TOP\0.TXT", 8)); }, DiskDrives::kBadFileName,
                "NUL in name");
  EXPECT_EQ(allNamesIn(c()), (std::vector<std::string>{"Sub", "TOP.TXT"}));
}

TEST_F(DiskDrivesTest, LetterCaseIsIgnoredWhenOneEntryMatches) {
  EXPECT_EQ(drives.readFile("top.txt"), "top");
  EXPECT_EQ(drives.readFile("SUB\\INNER\\DEEP.TXT"), "deep");

  // Writing over an existing entry keeps its spelling, Deep.Txt; a new file takes the typed one,
  // NEW.TXT, inside the folder already there.
  writeFile("sub\\inner\\deep.txt", "replaced");
  writeFile("SUB\\NEW.TXT", "new");
  EXPECT_EQ(allNamesIn(c() / "Sub"), (std::vector<std::string>{"Inner", "NEW.TXT"}));
  EXPECT_EQ(allNamesIn(c() / "Sub" / "Inner"), std::vector<std::string>{"Deep.Txt"});
  EXPECT_EQ(onC("Sub/Inner/Deep.Txt"), "replaced");
}

// Needs a host file system that tells case apart. An exact match wins; with two inexact matches
// and no exact one, reading finds nothing and writing creates a third file as typed.
TEST_F(DiskDrivesTest, NamesDifferingOnlyInCaseNeedTheExactSpelling) {
  base.write("c/pair.txt", "lower");
  base.write("c/PAIR.TXT", "upper");
  EXPECT_EQ(drives.readFile("pair.txt"), "lower");
  EXPECT_EQ(drives.readFile("PAIR.TXT"), "upper");
  expectFailure([&] { drives.readFile("Pair.Txt"); }, DiskDrives::kFileNotFound, "Pair.Txt");

  writeFile("Pair.Txt", "third");
  EXPECT_EQ(onC("pair.txt"), "lower");
  EXPECT_EQ(onC("PAIR.TXT"), "upper");
  EXPECT_EQ(onC("Pair.Txt"), "third");
}

// The extension starts after the last dot, so archive.tar.gz splits into archive.tar and gz. Names
// starting with a dot are left out. The order ignores case: by bytes, Sub and TOP would come
// before archive.
TEST_F(DiskDrivesTest, ListingShowsVisibleEntriesInNameOrder) {
  base.write("c/readme", "");
  base.write("c/archive.tar.gz", "");
  base.write("c/b.txt", "");
  base.write("c/.hidden", "");
  base.write("c/.config/x", "");

  const DirectoryListing listing = drives.list("c:");
  EXPECT_EQ(listing.directory, "C:\\");
  EXPECT_GT(listing.freeBytes, 0);
  const struct {
    const char* name;
    const char* extension;
    bool isDirectory;
  } expected[] = {{"archive.tar", "gz", false},
                  {"b", "txt", false},
                  {"readme", "", false},
                  {"Sub", "", true},
                  {"TOP", "TXT", false}};
  // Fatal, because the loop below indexes expected by the listing's size.
  ASSERT_EQ(listing.entries.size(), std::size(expected));
  for (std::size_t i = 0; i < listing.entries.size(); ++i) {
    EXPECT_EQ(listing.entries[i].name, expected[i].name) << i;
    EXPECT_EQ(listing.entries[i].extension, expected[i].extension) << i;
    EXPECT_EQ(listing.entries[i].isDirectory, expected[i].isDirectory) << i;
  }
}

TEST_F(DiskDrivesTest, ListingOfAnEmptyDriveHasNoEntries) {
  fs::remove(d() / "KEY.TXT");
  const DirectoryListing listing = drives.list("D:");
  EXPECT_EQ(listing.directory, "D:\\");
  EXPECT_TRUE(listing.entries.empty());
  EXPECT_GT(listing.freeBytes, 0);
}

TEST_F(DiskDrivesTest, ListingOfNoDriveFails) {
  // A mapping to a missing folder is accepted here and fails only when the drive is used.
  DiskDrives withMissingFolder(c(), {{'F', base.path() / "gone"}});
  for (const char* text : {"E:", "1:", "C", "C:\\", ""}) {
    expectFailure([&] { withMissingFolder.list(text); }, DiskDrives::kInvalidDrive, text);
  }
  expectFailure([&] { withMissingFolder.list("F:"); }, DiskDrives::kPathNotFound, "F:");
}

TEST_F(DiskDrivesTest, WrittenFileAppearsOnlyOnClose) {
  base.write("c/KEYS.TXT", "old");
  // Starts with a wider mode, so that 0600 at the end must come from OwnerOnly and not from the
  // replaced file.
  fs::permissions(c() / "KEYS.TXT", fs::perms(0644));
  // Large enough to pass through the write buffer more than once.
  const std::string big(150'000, 'x');

  const auto file = drives.createFile("keys.txt", FileAccess::OwnerOnly);
  file->write("head ");
  file->write(big);
  file->write(" tail");
  // All the data has been handed over by now, yet readers still see the old file.
  EXPECT_EQ(onC("KEYS.TXT"), "old");
  file->close();

  EXPECT_EQ(onC("KEYS.TXT"), "head " + big + " tail");
  EXPECT_EQ(permissionsOf(c() / "KEYS.TXT"), 0600u);
  EXPECT_EQ(allNamesIn(c()), (std::vector<std::string>{"KEYS.TXT", "Sub", "TOP.TXT"}));
  EXPECT_THROW(file->write("more"), Failure);
}

TEST_F(DiskDrivesTest, NewOwnerOnlyFileHasModeSixHundred) {
  writeFile("D:NEW.KEY", "k", FileAccess::OwnerOnly);
  EXPECT_EQ(permissionsOf(d() / "NEW.KEY"), 0600u);
  EXPECT_EQ(base.read("d/NEW.KEY"), "k");
}

TEST_F(DiskDrivesTest, AbandonedWriterLeavesTheOldFileAndNoTrace) {
  {
    // The block's end destroys the writer without a close, which must drop its data.
    const auto file = drives.createFile("TOP.TXT", FileAccess::Shared);
    file->write("never seen");
  }
  EXPECT_EQ(onC("TOP.TXT"), "top");
  { drives.createFile("Sub\\FRESH.TXT", FileAccess::OwnerOnly); }
  EXPECT_EQ(allNamesIn(c()), (std::vector<std::string>{"Sub", "TOP.TXT"}));
  EXPECT_EQ(allNamesIn(c() / "Sub"), std::vector<std::string>{"Inner"});
}

TEST_F(DiskDrivesTest, CreateFailsAtOnceWhereNoFileCanBe) {
  const struct {
    const char* typed;
    const char* text;
  } cases[] = {
      {"Nowhere\\NEW.TXT", DiskDrives::kPathNotFound},
      {"E:NEW.TXT", DiskDrives::kInvalidDrive},
      {"SUB", DiskDrives::kAccessDenied},
      {"Sub\\Inner\\", DiskDrives::kAccessDenied},
  };
  for (const auto& c : cases) {
    expectFailure([&] { drives.createFile(c.typed, FileAccess::Shared); }, c.text, c.typed);
  }
}

// The letter becomes a capital, and the text is split at the first equals sign, so Z=x=y maps Z to
// x=y.
TEST(DriveOption, ParsesLetterAndDirectory) {
  const struct {
    const char* text;
    char letter;
    const char* directory;
  } cases[] = {
      {"D=/home/me/keys", 'D', "/home/me/keys"}, {"a=rel", 'A', "rel"}, {"Z=x=y", 'Z', "x=y"}};
  for (const auto& c : cases) {
    const DriveMapping mapping = parseDriveOption(c.text);
    EXPECT_EQ(mapping.letter, c.letter) << c.text;
    EXPECT_EQ(mapping.directory, c.directory) << c.text;
  }
}

TEST(DriveOption, RefusesOtherShapesNamingTheText) {
  for (const char* text : {"", "D", "D=", "=/x", "1=/x", "DD=/x", "D:/x"}) {
    try {
      parseDriveOption(text);
      ADD_FAILURE() << text;
    } catch (const Failure& failure) {
      // The message must hold the refused text in quotes; for the empty text that is a bare pair
      // of quotes.
      EXPECT_NE(std::string(failure.what()).find(std::string("\"") + text + "\""),
                std::string::npos)
          << failure.what();
    }
  }
  // The constructor checks letters too, for mappings that did not come through parseDriveOption.
  EXPECT_THROW(DiskDrives(".", {{'1', "/tmp"}}), Failure);
}

}  // namespace
}  // namespace morv

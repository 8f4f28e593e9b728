/*
 * Runs DiskDrives against real folders in a temporary directory: typed DOS names are read, created
 * and listed, and the host's files are then checked directly. The fixture builds C: and D: afresh
 * for each test, so no test sees another's files. Reads pass through readFile with a byte cap;
 * writes pass through a writer from createFile, which must be closed before its bytes show under
 * the name. Failures are compared by kind and text, and several tests list the folder afterwards
 * to prove that nothing stray was left.
 */
#include "files/disk_drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "common/failure.h"
#include "support/expect_failure.h"
#include "support/file_probes.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

namespace fs = std::filesystem;
using test::allNamesIn;
using test::kNoLimit;
using test::permissionsOf;

// C: and D: are folders of one temporary directory, so that a name climbing out of C: would
// find the file beside it.
class DiskDrivesTest : public ::testing::Test {
 protected:
  // The drives member is already built when this body runs, so the folders c and d appear only
  // after DiskDrives was given their paths. Its constructor must therefore accept a folder that
  // does not exist yet.
  DiskDrivesTest() {
    base.write("c/TOP.TXT", "top");
    base.write("c/Sub/Inner/Deep.Txt", "deep");
    base.write("d/KEY.TXT", "on d");
    base.write("OUTSIDE.TXT", "outside");
  }

  fs::path c() const { return base.path() / "c"; }
  fs::path d() const { return base.path() / "d"; }
  // Reads the host file without going through DiskDrives, so a fault in name matching cannot hide
  // itself. The path uses '/' and the exact host spelling.
  std::string onC(const std::string& relative) const { return base.read("c/" + relative); }

  // The close is essential: a writer destroyed without it leaves the old file, or none, in place.
  void writeFile(const std::string& typedName, const std::string& bytes,
                 FileAccess access = FileAccess::Shared) {
    const auto file = drives.createFile(typedName, access);
    file->write(bytes);
    file->close();
  }

  // Members are built in this order and destroyed in reverse. The drives take their paths from
  // base, so base has to stay first.
  test::TempDir base;
  DiskDrives drives{base.path() / "c", {{'d', base.path() / "d"}}};
};

// A name without a drive is looked up on C:. In the last case "Sub" is entered, the first ".."
// leaves it, the second has nothing left to leave, and the walk then goes down through Sub and
// Inner to Deep.Txt.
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
      EXPECT_EQ(drives.readFile(c.typed, kNoLimit), c.bytes) << c.typed;
    } catch (const Failure& failure) {
      // A throw is reported with the name that caused it, and the loop goes on to the remaining
      // cases.
      ADD_FAILURE() << c.typed << ": " << failure.what();
    }
  }
}

// The kind tells which step failed: a missing last part is FileNotFound, a missing folder or a
// file used as one is PathNotFound, and a folder read as a file is AccessDenied. D:TOP.TXT shows
// that a name missing on D: is not sought on C:.
TEST_F(DiskDrivesTest, NamesThatFindNothing) {
  const struct {
    const char* typed;
    FailureKind kind;
  } cases[] = {
      {"E:TOP.TXT", FailureKind::InvalidDrive},
      {"1:TOP.TXT", FailureKind::InvalidDrive},
      {"..\\OUTSIDE.TXT", FailureKind::FileNotFound},  // ".." stays at the drive root
      {"D:TOP.TXT", FailureKind::FileNotFound},
      {"MISSING.TXT", FailureKind::FileNotFound},
      {"Nowhere\\TOP.TXT", FailureKind::PathNotFound},
      {"TOP.TXT\\X", FailureKind::PathNotFound},
      {"Sub", FailureKind::AccessDenied},
  };
  for (const auto& c : cases) {
    EXPECT_FAILURE(drives.readFile(c.typed, kNoLimit), c.kind, failureText(c.kind)) << c.typed;
  }
}

// E: is not mapped, yet "E:C:TOP.TXT" gives BadFileName and not InvalidDrive, so the form of the
// name is judged before its drive. "C:.." and "Sub\.." are refused because no part is left to name
// a file.
TEST_F(DiskDrivesTest, MalformedNamesAreRefusedBeforeAnyLookUp) {
  const char* const names[] = {
      "A:C:TOP.TXT", "C:D:TOP.TXT", "E:C:TOP.TXT", "",        "C:",     ":TOP.TXT",
      "TOP:TXT",     "*.TXT",       "TOP?.TXT",    "\"TOP\"", "A<B",    "A>B",
      "A|B",         "TOP\tTXT",    "\\",          "C:..",    "Sub\\.."};
  for (const char* name : names) {
    EXPECT_FAILURE(drives.readFile(name, kNoLimit), FailureKind::BadFileName,
                   DiskDrives::kBadFileName)
        << name;
    EXPECT_FAILURE(drives.createFile(name, FileAccess::Shared), FailureKind::BadFileName,
                   DiskDrives::kBadFileName)
        << name;
  }
  // The length is given because a plain C string would end at the NUL and pass only "TOP".
  EXPECT_FAILURE(drives.readFile(std::string("TOP\0.TXT", 8), kNoLimit), FailureKind::BadFileName,
                 DiskDrives::kBadFileName)
      << "NUL in name";
  EXPECT_EQ(allNamesIn(c()), (std::vector<std::string>{"Sub", "TOP.TXT"}));
}

TEST_F(DiskDrivesTest, LetterCaseIsIgnoredWhenOneEntryMatches) {
  EXPECT_EQ(drives.readFile("top.txt", kNoLimit), "top");
  EXPECT_EQ(drives.readFile("SUB\\INNER\\DEEP.TXT", kNoLimit), "deep");

  // An existing entry keeps its host spelling when written under another case, so Deep.Txt is
  // replaced in place. NEW.TXT matches nothing and takes the spelling typed, but still lands in
  // the existing Sub.
  writeFile("sub\\inner\\deep.txt", "replaced");
  writeFile("SUB\\NEW.TXT", "new");
  EXPECT_EQ(allNamesIn(c() / "Sub"), (std::vector<std::string>{"Inner", "NEW.TXT"}));
  EXPECT_EQ(allNamesIn(c() / "Sub" / "Inner"), std::vector<std::string>{"Deep.Txt"});
  EXPECT_EQ(onC("Sub/Inner/Deep.Txt"), "replaced");
}

// Needs a host file system that tells case apart. "Pair.Txt" matches both files when case is
// ignored and neither exactly, so reading finds nothing instead of picking one.
TEST_F(DiskDrivesTest, NamesDifferingOnlyInCaseNeedTheExactSpelling) {
  base.write("c/pair.txt", "lower");
  base.write("c/PAIR.TXT", "upper");
  EXPECT_EQ(drives.readFile("pair.txt", kNoLimit), "lower");
  EXPECT_EQ(drives.readFile("PAIR.TXT", kNoLimit), "upper");
  EXPECT_FAILURE(drives.readFile("Pair.Txt", kNoLimit), FailureKind::FileNotFound,
                 DiskDrives::kFileNotFound);

  // Creating under an ambiguous name makes a third file and leaves the other two alone.
  writeFile("Pair.Txt", "third");
  EXPECT_EQ(onC("pair.txt"), "lower");
  EXPECT_EQ(onC("PAIR.TXT"), "upper");
  EXPECT_EQ(onC("Pair.Txt"), "third");
}

TEST_F(DiskDrivesTest, ReadingStopsAtTheCallersCap) {
  // Longer than one read, so that the cap also falls inside a later read.
  std::string big(150'000, ' ');
  // Each byte depends on its offset, so a lost or repeated block shows unless its length is a
  // multiple of 26. With a cap of 70'001 the last byte is at offset 70'000, and 70'000 % 26 is 8,
  // an 'i'.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  base.write("c/BIG.TXT", big);
  const struct {
    std::size_t maxBytes;
    std::size_t expected;
  } cases[] = {{0, 0},
               {1, 1},
               {70'001, 70'001},
               {150'000, 150'000},
               {150'001, 150'000},
               {kNoLimit, 150'000}};
  for (const auto& c : cases) {
    EXPECT_EQ(drives.readFile("BIG.TXT", c.maxBytes), big.substr(0, c.expected)) << c.maxBytes;
  }
}

TEST_F(DiskDrivesTest, OnlyRegularFilesAreRead) {
  ASSERT_EQ(::mkfifo((c() / "PIPE").c_str(), 0600), 0);
  // Opening a pipe that no one writes would block for ever.
  EXPECT_FAILURE(drives.readFile("PIPE", kNoLimit), FailureKind::AccessDenied,
                 DiskDrives::kAccessDenied);
}

// Typed bytes above 127 are code page 437 glyphs: 0x82 is é, 0x90 is É.
TEST_F(DiskDrivesTest, CodePageNamesFindUtf8HostNames) {
  base.write("c/caf\u00e9.txt", "accent");
  EXPECT_EQ(drives.readFile("caf\x82.txt", kNoLimit), "accent");
  // The letters C, A and F match in either case, while 0x82 has to match as it is.
  EXPECT_EQ(drives.readFile("CAF\x82.TXT", kNoLimit), "accent");
  // Only a to z have a case, so É does not find é.
  EXPECT_FAILURE(drives.readFile("CAF\x90.TXT", kNoLimit), FailureKind::FileNotFound,
                 DiskDrives::kFileNotFound);
  // Creation converts the other way: each 0x82 typed becomes é in the UTF-8 host name.
  writeFile("D:r\x82sum\x82.txt", "new");
  EXPECT_EQ(base.read("d/r\u00e9sum\u00e9.txt"), "new");
}

// A valid character that the code page lacks becomes one '?' however many bytes it has: the euro
// sign takes three. Broken sequences count by byte, so the cut-short \xE2\x82 gives two.
TEST_F(DiskDrivesTest, ListingShowsHostNamesInCodePageBytes) {
  test::TempDir folder;
  const struct {
    const char* host;
    const char* name;
    const char* extension;
  } cases[] = {
      {"bad\xFF\xC3.txt", "bad??", "txt"},  // each byte that is not UTF-8 is one '?'
      {"caf\u00e9.txt", "caf\x82", "txt"},
      {"na\u00efve", "na\x8Bve", ""},
      {"over\xC0\xAFlong", "over??long", ""},  // an overlong '/'
      {"tab\tname", "tab?name", ""},           // no control code reaches the screen
      {"x\xE2\x82", "x??", ""},                // cut short
      {"\u20acuro.txt", "?uro", "txt"},        // the code page has no euro sign
  };
  for (const auto& c : cases) folder.write(c.host, "");
  // A separate set of drives keeps the fixture's files out of the listing; its C: is this folder.
  DiskDrives names(folder.path(), {});
  const DirectoryListing listing = names.list("C:");
  ASSERT_EQ(listing.entries.size(), std::size(cases));
  // Entries are compared by position, so the cases above must stay in the order in which the
  // listing sorts them.
  for (std::size_t i = 0; i < listing.entries.size(); ++i) {
    EXPECT_EQ(listing.entries[i].name, cases[i].name) << cases[i].host;
    EXPECT_EQ(listing.entries[i].extension, cases[i].extension) << cases[i].host;
  }
}

// Sorting ignores case: "readme" comes before "Sub", where byte order would put capitals first.
// The extension starts after the last dot, so archive.tar.gz splits into "archive.tar" and "gz".
// Files and folders whose names start with a dot are left out.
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

// Only a character and a colon make a drive text, so "C" and "C:\" fail although C: is mapped. A
// mapped drive whose folder is missing is accepted at construction and fails when listed, as
// PathNotFound.
TEST_F(DiskDrivesTest, ListingOfNoDriveFails) {
  DiskDrives withMissingFolder(c(), {{'F', base.path() / "gone"}});
  for (const char* text : {"E:", "1:", "C", "C:\\", ""}) {
    EXPECT_FAILURE(withMissingFolder.list(text), FailureKind::InvalidDrive,
                   DiskDrives::kInvalidDrive)
        << text;
  }
  EXPECT_FAILURE(withMissingFolder.list("F:"), FailureKind::PathNotFound,
                 DiskDrives::kPathNotFound);
}

TEST_F(DiskDrivesTest, WrittenFileAppearsOnlyOnClose) {
  base.write("c/KEYS.TXT", "old");
  fs::permissions(c() / "KEYS.TXT", fs::perms(0644));
  // Large enough to pass through the write buffer more than once.
  const std::string big(150'000, 'x');

  // The lower-case name finds KEYS.TXT, and OwnerOnly must override the 0644 that the old file
  // had.
  const auto file = drives.createFile("keys.txt", FileAccess::OwnerOnly);
  file->write("head ");
  file->write(big);
  file->write(" tail");
  EXPECT_EQ(onC("KEYS.TXT"), "old");
  file->close();

  EXPECT_EQ(onC("KEYS.TXT"), "head " + big + " tail");
  EXPECT_EQ(permissionsOf(c() / "KEYS.TXT"), 0600u);
  EXPECT_EQ(allNamesIn(c()), (std::vector<std::string>{"KEYS.TXT", "Sub", "TOP.TXT"}));
  // A closed writer throws on further use; a second close is an error too, not a no-op.
  EXPECT_FAILURE(file->write("more"), FailureKind::AlreadyClosed, kFileAlreadyClosed);
  EXPECT_FAILURE(file->close(), FailureKind::AlreadyClosed, kFileAlreadyClosed);
}

TEST_F(DiskDrivesTest, NewOwnerOnlyFileHasModeSixHundred) {
  writeFile("D:NEW.KEY", "k", FileAccess::OwnerOnly);
  EXPECT_EQ(permissionsOf(d() / "NEW.KEY"), 0600u);
  EXPECT_EQ(base.read("d/NEW.KEY"), "k");
}

// The inner braces destroy each writer unclosed before the checks run. The second one never
// receives a byte, and must still leave no empty file behind.
TEST_F(DiskDrivesTest, AbandonedWriterLeavesTheOldFileAndNoTrace) {
  {
    const auto file = drives.createFile("TOP.TXT", FileAccess::Shared);
    file->write("never seen");
  }
  EXPECT_EQ(onC("TOP.TXT"), "top");
  { drives.createFile("Sub\\FRESH.TXT", FileAccess::OwnerOnly); }
  EXPECT_EQ(allNamesIn(c()), (std::vector<std::string>{"Sub", "TOP.TXT"}));
  EXPECT_EQ(allNamesIn(c() / "Sub"), std::vector<std::string>{"Inner"});
}

// The failure must come from createFile itself, before a caller has written anything. "SUB"
// matches the folder Sub, and the trailing separator in the last case names the folder Inner.
TEST_F(DiskDrivesTest, CreateFailsAtOnceWhereNoFileCanBe) {
  const struct {
    const char* typed;
    FailureKind kind;
  } cases[] = {
      {"Nowhere\\NEW.TXT", FailureKind::PathNotFound},
      {"E:NEW.TXT", FailureKind::InvalidDrive},
      {"SUB", FailureKind::AccessDenied},
      {"Sub\\Inner\\", FailureKind::AccessDenied},
  };
  for (const auto& c : cases) {
    EXPECT_FAILURE(drives.createFile(c.typed, FileAccess::Shared), c.kind, failureText(c.kind))
        << c.typed;
  }
}

// Needs no fixture, since the constructor itself throws.
TEST(DiskDrivesSetUp, RefusesAMappingOfANonLetter) {
  EXPECT_FAILURE(DiskDrives(".", {{'1', "/tmp"}}), FailureKind::Other, "Bad drive letter \"1\"");
}

}  // namespace
}  // namespace morv

#include <sys/stat.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "console/console.h"
#include "host/disk_drives.h"
#include "keys/key_entry_dialogue.h"
#include "keys/key_file.h"
#include "support/counting_acceptor.h"
#include "support/expect_failure.h"
#include "support/key_file_builder.h"
#include "support/key_script.h"
#include "support/key_sets.h"
#include "support/screen_rows.h"
#include "support/scripted_terminal.h"
#include "support/steady_drives.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

using test::row;

class KeyFileDialogueTest : public ::testing::Test {
 protected:
  const Screen* findScreen(int r, std::string_view text) const {
    for (const Screen& s : terminal.screensAtWait()) {
      if (row(s, r) == text) return &s;
    }
    return nullptr;
  }

  test::TempDir cDrive;
  test::TempDir aDrive;
  DiskDrives disk{cDrive.path(), {{'A', aDrive.path()}}};
  test::SteadyDrives drives{disk};
  test::ScriptedTerminal terminal;
  Console console{terminal};
  KeySet keys;
  test::CountingAcceptor acceptor;
};

TEST_F(KeyFileDialogueTest, SavedKeysLoadBackAndAreShownWithTheComment) {
  terminal.type("K");
  test::enterLines(terminal, test::suggestedKeyLines());
  terminal.type("Y8YY");
  test::enterLines(terminal, {"a:\\Keys.Txt", "  first, second"});
  EnterKeySet(console, drives, keys, acceptor);
  const std::string saved = aDrive.read("Keys.Txt");
  EXPECT_EQ(saved, test::KeyFileBuilder(test::suggestedKeys(), "  first, second").text());
  struct stat info {};
  ASSERT_EQ(stat((aDrive.path() / "Keys.Txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);

  KeySet loaded;
  terminal.type("fxA");  // x is outside A to F
  test::enterLines(terminal, {"KEYS.TXT", "yes"});
  terminal.type("F");
  terminal.type("a");
  test::enterLines(terminal, {"keys.txt", "y"});
  EnterKeySet(console, drives, loaded, acceptor);
  EXPECT_EQ(acceptor.accepted, 2);
  EXPECT_EQ(formatKeyFile("  first, second", loaded), saved);

  const Screen* listing = findScreen(1, "A:\\");
  ASSERT_NE(listing, nullptr);
  EXPECT_SCREEN(*listing, R"(
A:\
Keys    .Txt
 123456789 Bytes free

    What File Would You Like To Use [ Filenam.Ext ] ?
)");
  const Screen* confirmation = findScreen(4, "  first, second");
  ASSERT_NE(confirmation, nullptr);
  EXPECT_SCREEN(*confirmation, R"(

     These Are The Keys That Will Be Used

  first, second

     Key     M    =  1000003
     Key     O    =  10
     Key     R    =  28
     Key     B    =  2.6667
     Key     D    =  .01
     Key     X    =  500000
     Key     Y    =  1000
     Key     Z    =  10
     Begin Key    =  1
     Block Size   =  16
     Printable    =  Y
     Bits 7 / 8   =  8


     Are You Absolutely Sure These Are The Keys You Want To Use ?
                                        [ Y / N ]   ?



{Press Y Or N Then <Cr>}
)");
}

TEST_F(KeyFileDialogueTest, LoadedKeysAreTakenWithoutChecks) {
  KeySet odd;
  odd.M = 1;
  odd.O = 2;
  odd.R = 3;
  odd.B = 4;
  odd.D = 5;
  odd.X = 6;
  odd.Y = 7;
  odd.Z = 8;
  odd.Begin = 0;
  odd.BlockSize = 5;
  odd.Printable = "q";
  odd.Bits = "x";
  aDrive.write("odd.key", test::KeyFileBuilder(odd).text());
  terminal.type("FA");
  test::enterLines(terminal, {"odd.key", "Y"});
  EnterKeySet(console, drives, keys, acceptor);
  EXPECT_EQ(keys.Begin, 0);
  EXPECT_EQ(keys.BlockSize, 5);
  EXPECT_EQ(keys.Printable, "q");
  EXPECT_EQ(keys.Bits, "x");
}

TEST_F(KeyFileDialogueTest, FailuresAfterTheListingReachTheGeneralErrorScreen) {
  aDrive.write("short.key",
               test::KeyFileBuilder(test::suggestedKeys(), "comment").endAfter(1).text());
  const struct {
    const char* name;
    FailureKind kind;
    const char* failure;
  } cases[] = {{"missing.key", FailureKind::FileNotFound, "File not found"},
               // after the drive the dialogue put in front
               {"A:short.key", FailureKind::BadFileName, "Bad file name"},
               {"short.key", FailureKind::InputPastEnd, kInputPastEnd}};
  for (const auto& c : cases) {
    test::ScriptedTerminal t;
    Console fresh(t);
    t.type("FA");
    test::enterLines(t, {c.name});
    EXPECT_FAILURE(EnterKeySet(fresh, drives, keys, acceptor), c.kind, c.failure) << c.name;
    EXPECT_EQ(fresh.errorGuard(), ErrorGuard::GeneralErrorScreen);
    EXPECT_EQ(acceptor.accepted, 0);
  }
}

// A file picked by mistake is not read whole: a key file padded to the limit loads, one byte more
// is refused as too large rather than cut to the limit and loaded.
TEST_F(KeyFileDialogueTest, KeyFilesUpToTheLimitLoadAndLargerOnesAreRefused) {
  const std::string file = test::KeyFileBuilder(test::suggestedKeys(), "padded").text();
  const std::string atLimit = file + std::string(kKeyFileMaxBytes - file.size(), 'x');
  aDrive.write("limit.key", atLimit);
  aDrive.write("over.key", atLimit + "x");
  terminal.type("FA");
  test::enterLines(terminal, {"limit.key", "Y"});
  EnterKeySet(console, drives, keys, acceptor);
  EXPECT_EQ(acceptor.accepted, 1);
  EXPECT_EQ(formatKeyFile("padded", keys), file);

  terminal.type("FA");
  test::enterLines(terminal, {"over.key"});
  EXPECT_FAILURE(EnterKeySet(console, drives, keys, acceptor), FailureKind::TooLarge,
                 "File too large for a key file (over 65536 bytes)");
  EXPECT_EQ(console.errorGuard(), ErrorGuard::GeneralErrorScreen);
  EXPECT_EQ(acceptor.accepted, 1);
}

TEST_F(KeyFileDialogueTest, SaveToAMissingDriveFailsBeforeTheComment) {
  terminal.type("K");
  test::enterLines(terminal, test::suggestedKeyLines());
  terminal.type("Y8YY");
  test::enterLines(terminal, {"Q:KEYS.TXT"});
  EXPECT_FAILURE(EnterKeySet(console, drives, keys, acceptor), FailureKind::InvalidDrive,
                 "Invalid drive");
  EXPECT_EQ(console.errorGuard(), ErrorGuard::Unarmed);
  EXPECT_EQ(acceptor.accepted, 0);
}

// A FAT volume under its default mount refuses every change of a file's mode: the key file is
// saved all the same, and the line under its name says that it could not be made private.
TEST_F(KeyFileDialogueTest, SaveWhereModesAreRefusedSaysSoUnderTheName) {
  DiskDrives refusing{cDrive.path(), {{'A', aDrive.path()}}, [](int, mode_t) {
                        errno = EPERM;
                        return -1;
                      }};
  terminal.type("K");
  test::enterLines(terminal, test::suggestedKeyLines());
  terminal.type("Y8YY");
  test::enterLines(terminal, {"A:KEYS.TXT", "comment"});
  EnterKeySet(console, refusing, keys, acceptor);
  EXPECT_EQ(aDrive.read("KEYS.TXT"), test::KeyFileBuilder(test::suggestedKeys(), "comment").text());
  EXPECT_EQ(acceptor.accepted, 1);
  // The row under the file name prompt at the comment's key wait.
  const auto underName = [](const test::ScriptedTerminal& shown) {
    const Screen& atComment = shown.screensAtWait().back();
    for (int r = 1; r < Screen::kRows; ++r) {
      if (row(atComment, r).starts_with("   What File Name Would You Like")) {
        return row(atComment, r + 1);
      }
    }
    return std::string("no file name prompt");
  };
  EXPECT_EQ(underName(terminal),
            "   The File System Could Not Make This File Private: Others May Read It");

  // Where the mode can be set, the comment is asked right under the name.
  test::ScriptedTerminal t;
  Console c(t);
  t.type("K");
  test::enterLines(t, test::suggestedKeyLines());
  t.type("Y8YY");
  test::enterLines(t, {"A:OTHER.TXT", ""});
  EnterKeySet(c, drives, keys, acceptor);
  EXPECT_EQ(underName(t), "You May Now Enter A One Line Comment If You Wish");
}

TEST_F(KeyFileDialogueTest, EmptyDriveShowsNoFilesFoundUnderTheDirectoryLine) {
  terminal.type("FB");  // B: names no drive
  test::enterLines(terminal, {"x"});
  EXPECT_FAILURE(EnterKeySet(console, drives, keys, acceptor), FailureKind::InvalidDrive,
                 "Invalid drive");
  EXPECT_SCREEN(terminal.screensAtWait().at(2), R"(
No Files Found
    What File Would You Like To Use [ Filenam.Ext ] ?
)");
  test::ScriptedTerminal t;
  Console c(t);
  t.type("FA");
  test::enterLines(t, {"x"});
  EXPECT_FAILURE(EnterKeySet(c, drives, keys, acceptor), FailureKind::FileNotFound,
                 "File not found");
  const Screen& atName = t.screensAtWait().at(2);
  EXPECT_SCREEN(atName, R"(
A:\
No Files Found
    What File Would You Like To Use [ Filenam.Ext ] ?
)");
}

}  // namespace
}  // namespace morv

#include "keys/key_entry_dialogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/console.h"
#include "files/disk_drives.h"
#include "keys/key_file.h"
#include "support/counting_acceptor.h"
#include "support/expect_failure.h"
#include "support/key_file_builder.h"
#include "support/key_script.h"
#include "support/key_sets.h"
#include "support/null_drives.h"
#include "support/screen_rows.h"
#include "support/scripted_terminal.h"
#include "support/steady_drives.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

using test::row;

class KeyEntryTest : public ::testing::Test {
 protected:
  void enterKeys() { EnterKeySet(console, drives, keys, acceptor); }
  // The screen at the wait that took the script's key number `i` (from 0).
  const Screen& at(std::size_t i) const { return terminal.screensAtWait().at(i); }
  std::size_t waits() const { return terminal.screensAtWait().size(); }

  test::ScriptedTerminal terminal;
  test::NullDrives drives;
  Console console{terminal};
  KeySet keys;
  test::CountingAcceptor acceptor;
};

TEST_F(KeyEntryTest, TypedKeysAreConfirmedWithTheirNumberTexts) {
  terminal.press(extendedKey(scan::kF1 + 1));
  terminal.type("k");
  test::enterLines(
      terminal, {"-1000003", "10", "28", "2.6667", ".01", "500000", "1000", "10", "-5", "100.3"});
  terminal.type("y8Yn");
  enterKeys();
  EXPECT_EQ(acceptor.accepted, 1);
  EXPECT_EQ(keys.Begin, 1);
  EXPECT_EQ(keys.BlockSize, 100.3);
  EXPECT_EQ(keys.Printable, "Y");
  EXPECT_EQ(keys.Bits, "8");

  // The question, the first entry, the confirmation and the question of saving.
  EXPECT_SCREEN(at(0), R"(




   Do You Want To Use A File, Or Keyboard Input For Initialization [ F / K ] ?
)");
  EXPECT_SCREEN(at(2), R"(




         Enter The Set Of Encryption / Decryption Keys

     M - Large, Odd, Prime(?), O & R - Small Integers, B - Small Real
     D - Small Fractional, X - Large Integer >> Y > Z, Begin - Integer,
     Block Size - Integer > 15 And < 1001  (All Keys To Be Positive)

     Key   M     = ?
)");
  // The confirmation, then the same screen with the question of saving below it.
  const std::string confirmation = R"(

     These Are The Keys That Will Be Used

     Key     M         = -1000003
     Key     O         =  10
     Key     R         =  28
     Key     B         =  2.6667
     Key     D         =  .01
     Key     X         =  500000
     Key     Y         =  1000
     Key     Z         =  10
     Begin Key         =  1
     Block Size        =  100.3
     Printable         =  Y
     Bits 7 / 8        =  8

Are You Absolutely Sure These Are The Keys You Want To Use [ Y / N ] ?
)";
  EXPECT_SCREEN(at(waits() - 2), confirmation);
  EXPECT_SCREEN(at(waits() - 1), confirmation + R"(
   Do You Want To Save This Information In A File [ Y / N ] ?
   ( For The Best Security We Advise Against This, But.... )
)");
}

TEST_F(KeyEntryTest, BlockSizeOutsideTheRangeBeepsAndIsAskedAgainOnRow20) {
  terminal.type("K");
  std::vector<std::string> lines = test::suggestedKeyLines();
  lines.pop_back();
  lines.insert(lines.end(), {"15", "1001", "", "1000.5"});
  test::enterLines(terminal, lines);
  terminal.type("N7YN");
  enterKeys();
  EXPECT_EQ(keys.BlockSize, 1000.5);
  EXPECT_EQ(keys.Bits, "7");
  const test::RecordedTone tone{100, 0.1};
  EXPECT_EQ(terminal.tones(), std::vector<test::RecordedTone>(4, tone));
  // Each new ask blanks row 20 first: the previous answer is gone from it.
  int asks = 0;
  for (const Screen& s : terminal.screensAtWait()) asks += row(s, 20) == "     Block Size  = ?";
  EXPECT_EQ(asks, 4);
}

TEST_F(KeyEntryTest, BlockSizesAtTheBoundsAreTakenWithoutATone) {
  for (const char* size : {"16", "1000", "15.5"}) {
    test::ScriptedTerminal t;
    Console c(t);
    t.type("K");
    std::vector<std::string> lines = test::suggestedKeyLines();
    lines.back() = size;
    test::enterLines(t, lines);
    t.type("Y8YN");
    KeySet k;
    EnterKeySet(c, drives, k, acceptor);
    EXPECT_EQ(t.tones().size(), std::string(size) == "15.5" ? 1u : 0u) << size;
  }
}

TEST_F(KeyEntryTest, DecliningTheConfirmationAsksFileOrKeyboardAgain) {
  terminal.type("K");
  test::enterLines(terminal, test::suggestedKeyLines());
  terminal.type("Y8N");
  terminal.type("K");
  test::enterLines(terminal, test::suggestedKeyLines());
  terminal.type("N7YN");
  enterKeys();
  EXPECT_EQ(acceptor.accepted, 1);
  EXPECT_EQ(keys.Printable, "N");
  int questions = 0;
  for (const Screen& s : terminal.screensAtWait()) {
    questions += row(s, 5) ==
                 "   Do You Want To Use A File, Or Keyboard Input For Initialization [ F / K ] ?";
  }
  EXPECT_EQ(questions, 2);
}

TEST_F(KeyEntryTest, BitsQuestionScrollsTheScreen) {
  terminal.type("K");
  test::enterLines(terminal, test::suggestedKeyLines());
  terminal.type("Y8YN");
  enterKeys();
  // Waits: F/K, 10 entries of several keys each, then Printable, Bits.
  const Screen& bits = at(waits() - 3);
  EXPECT_SCREEN(bits, R"(
     M - Large, Odd, Prime(?), O & R - Small Integers, B - Small Real
     D - Small Fractional, X - Large Integer >> Y > Z, Begin - Integer,
     Block Size - Integer > 15 And < 1001  (All Keys To Be Positive)

     Key   M     = ? 1000003
     Key   O     = ? 10
     Key   R     = ? 28
     Key   B     = ? 2.6667
     Key   D     = ? .01
     Key   X     = ? 500000
     Key   Y     = ? 1000
     Key   Z     = ? 10
     Begin       = ? 1
     Block Size  = ? 16

   Do You Want The Encrypted File To Be Printable [ Y / N ] ?

   Is The File To Be Encrypted 7, Or 8, Bit [ 7 / 8 ] ?

   (If The File Is Standard 7 Bit ASCII Text, Then Using 7 Bits Is
   Somewhat More Secure, As It Suppresses The Repetitive Highbit Zero,
   However, 8 Bit May Also Be Used.
   - Binary ( Non Text ) - Files --> Must <-- Use 8 Bit.)
)");
  EXPECT_EQ(bits.row(), 24);
}

// The key file branches of the dialogue, over real folders.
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

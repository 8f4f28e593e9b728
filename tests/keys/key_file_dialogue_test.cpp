#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/failure.h"
#include "console/console.h"
#include "host/disk_drives.h"
#include "keys/key_entry_dialogue.h"
#include "keys/key_file.h"
#include "support/counting_acceptor.h"
#include "support/key_script.h"
#include "support/screen_rows.h"
#include "support/scripted_terminal.h"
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
  DiskDrives drives{cDrive.path(), {{'A', aDrive.path()}}};
  test::ScriptedTerminal terminal;
  Console console{terminal, drives};
  KeySet keys;
  test::CountingAcceptor acceptor;
};

TEST_F(KeyFileDialogueTest, SavedKeysLoadBackAndAreShownWithTheComment) {
  terminal.type("K");
  test::enterLines(terminal, test::suggestedKeyLines());
  terminal.type("Y8YY");
  test::enterLines(terminal, {"a:\\Keys.Txt", "  first, second"});
  EnterKeySet(console, keys, acceptor);
  const std::string saved = aDrive.read("Keys.Txt");
  EXPECT_EQ(saved, formatKeyFile("  first, second", keys));
  struct stat info {};
  ASSERT_EQ(stat((aDrive.path() / "Keys.Txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);

  KeySet loaded;
  terminal.type("fxA");  // x is outside A to F
  test::enterLines(terminal, {"KEYS.TXT", "yes"});
  terminal.type("F");
  terminal.type("a");
  test::enterLines(terminal, {"keys.txt", "y"});
  EnterKeySet(console, loaded, acceptor);
  EXPECT_EQ(acceptor.accepted, 2);
  EXPECT_EQ(formatKeyFile("  first, second", loaded), saved);

  const Screen* listing = findScreen(1, "A:\\");
  ASSERT_NE(listing, nullptr);
  EXPECT_EQ(row(*listing, 2), "Keys    .Txt");
  EXPECT_EQ(row(*listing, 5), "    What File Would You Like To Use [ Filenam.Ext ] ?");
  const Screen* confirmation = findScreen(4, "  first, second");
  ASSERT_NE(confirmation, nullptr);
  EXPECT_EQ(row(*confirmation, 6), "     Key     M    =  1000003");
  EXPECT_EQ(row(*confirmation, 15), "     Block Size   =  16");
  EXPECT_EQ(row(*confirmation, 16), "     Printable    =  Y");
  EXPECT_EQ(row(*confirmation, 17), "     Bits 7 / 8   =  8");
  EXPECT_EQ(row(*confirmation, 20),
            "     Are You Absolutely Sure These Are The Keys You Want To Use ?");
  EXPECT_EQ(row(*confirmation, 21).substr(29), "           [ Y / N ]   ?");
  EXPECT_EQ(row(*confirmation, 25), "{Press Y Or N Then <Cr>}");
}

TEST_F(KeyFileDialogueTest, LoadedKeysAreTakenWithoutChecks) {
  aDrive.write("odd.key",
               "\r\n\"a\",1\r\n\"b\",2\r\n\"c\",3\r\n\"d\",4\r\n\"e\",5\r\n\"f\",6\r\n"
               "\"g\",7\r\n\"h\",8\r\n\"i\",0\r\n\"j\",5\r\n\"k\",\"q\"\r\n\"l\",\"x\"\r\n");
  terminal.type("FA");
  test::enterLines(terminal, {"odd.key", "Y"});
  EnterKeySet(console, keys, acceptor);
  EXPECT_EQ(keys.Begin, 0);
  EXPECT_EQ(keys.BlockSize, 5);
  EXPECT_EQ(keys.Printable, "q");
  EXPECT_EQ(keys.Bits, "x");
}

TEST_F(KeyFileDialogueTest, FailuresAfterTheListingReachTheGeneralErrorScreen) {
  aDrive.write("short.key", "comment\r\n\"Key   M     = \",1\r\n");
  for (const char* name : {"missing.key", "A:short.key", "short.key"}) {
    test::ScriptedTerminal t;
    Console c(t, drives);
    t.type("FA");
    test::enterLines(t, {name});
    EXPECT_THROW(EnterKeySet(c, keys, acceptor), Failure) << name;
    EXPECT_EQ(c.errorGuard(), ErrorGuard::GeneralErrorScreen);
  }
}

TEST_F(KeyFileDialogueTest, SaveToAMissingDriveFailsBeforeTheComment) {
  terminal.type("K");
  test::enterLines(terminal, test::suggestedKeyLines());
  terminal.type("Y8YY");
  test::enterLines(terminal, {"Q:KEYS.TXT"});
  EXPECT_THROW(EnterKeySet(console, keys, acceptor), Failure);
  EXPECT_EQ(console.errorGuard(), ErrorGuard::Unarmed);
  EXPECT_EQ(acceptor.accepted, 0);
}

TEST_F(KeyFileDialogueTest, EmptyDriveShowsNoFilesFoundUnderTheDirectoryLine) {
  terminal.type("FB");  // B: names no drive
  test::enterLines(terminal, {"x"});
  EXPECT_THROW(EnterKeySet(console, keys, acceptor), Failure);
  test::ScriptedTerminal t;
  Console c(t, drives);
  t.type("FA");
  test::enterLines(t, {"x"});
  EXPECT_THROW(EnterKeySet(c, keys, acceptor), Failure);
  const Screen& atName = t.screensAtWait().at(2);
  EXPECT_EQ(row(atName, 1), "A:\\");
  EXPECT_EQ(row(atName, 2), "No Files Found");
  EXPECT_EQ(row(atName, 3), "    What File Would You Like To Use [ Filenam.Ext ] ?");
}

}  // namespace
}  // namespace morv

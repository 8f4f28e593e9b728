#include "keys/key_entry_dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "support/counting_acceptor.h"
#include "support/key_script.h"
#include "support/null_drives.h"
#include "support/screen_rows.h"
#include "support/scripted_terminal.h"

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

}  // namespace
}  // namespace morv

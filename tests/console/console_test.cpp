#include "console/console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "files/drives.h"
#include "support/null_drives.h"
#include "support/screen_rows.h"
#include "support/scripted_terminal.h"
#include "terminal/terminal.h"

namespace morv {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  std::string row(int r) const { return test::row(console.screen(), r); }
  void enter(std::string_view line) {
    terminal.type(line);
    terminal.type("\r");
  }

  test::ScriptedTerminal terminal;
  Console console{terminal};
};

TEST_F(ConsoleTest, NumberPromptIsAskedAgainTwoRowsBelowAfterRedo) {
  console.MoveCursor(11, 1);
  enter("12abc");
  enter("12");
  EXPECT_EQ(console.AskNumber("     Key   M     = "), 12);
  EXPECT_EQ(row(11), "     Key   M     = ? 12abc");
  EXPECT_EQ(row(12), "");
  EXPECT_EQ(row(13), "Redo from start");
  EXPECT_EQ(row(14), "     Key   M     = ? 12");
  EXPECT_EQ(console.screen().row(), 15);
}

TEST_F(ConsoleTest, OverflowIsShownBeforeRedo) {
  console.MoveCursor(5, 1);
  enter("1e999");
  enter("");
  EXPECT_EQ(console.AskNumber("N"), 0);  // an empty line is 0
  EXPECT_EQ(row(6), "");
  EXPECT_EQ(row(7), "Overflow");
  EXPECT_EQ(row(8), "Redo from start");
  EXPECT_EQ(row(9), "N?");
}

TEST_F(ConsoleTest, TextWithACommaIsRedoneAndQuotedTextKeepsIt) {
  enter("a,b");
  enter("  \" a, b \"  ");
  EXPECT_EQ(console.AskText("Name "), " a, b ");
  EXPECT_EQ(row(3), "Redo from start");
}

TEST_F(ConsoleTest, LineEditorEditsAndIgnoresControlAndFunctionKeys) {
  terminal.type("abd");
  terminal.press(extendedKey(scan::kLeft));
  terminal.type("c");  // abcd
  terminal.press(extendedKey(scan::kHome));
  terminal.press(extendedKey(scan::kDelete));  // bcd
  terminal.press(extendedKey(scan::kEnd));
  terminal.type("\b");  // bc
  terminal.press(extendedKey(scan::kF1));
  terminal.type("\x01\x1f\t");
  terminal.type("\r");
  EXPECT_EQ(console.AskLine("> "), "bc");
  EXPECT_EQ(row(1), "> bc");
  EXPECT_EQ(console.screen().row(), 2);
}

TEST_F(ConsoleTest, LineEditorTakesAtMost255CharactersAndWrapsAndScrolls) {
  console.MoveCursor(24, 1);
  terminal.type(std::string(300, '7'));
  terminal.type("\r");
  const std::string line = console.AskLine("");
  EXPECT_EQ(line, std::string(255, '7'));
  // 255 characters from row 24 take four rows, which scrolls three times; Enter then one more.
  EXPECT_EQ(console.screen().scrollCount(), 4u);
  EXPECT_EQ(row(20), std::string(80, '7'));
  EXPECT_EQ(row(23), std::string(15, '7'));
  EXPECT_EQ(console.screen().row(), 24);
}

TEST_F(ConsoleTest, EscapeEmptiesTheLine) {
  terminal.type("12345");
  terminal.press(KeyText(1, key::kEscape));
  terminal.type("9\r");
  EXPECT_EQ(console.AskNumber(""), 9);
  EXPECT_EQ(row(1), "? 9");
}

TEST_F(ConsoleTest, ChoicesIgnoreOtherKeysAndExtendedKeys) {
  terminal.press(extendedKey(scan::kF1));
  terminal.press(extendedKey('Y'));  // an extended key whose scan code is a letter
  terminal.type("xy");
  EXPECT_EQ(console.AskChoice({"Y", "N"}), "Y");
  terminal.press(extendedKey(scan::kUp));
  terminal.type("08a3");
  EXPECT_EQ(console.AskChoiceBetween("0", "8"), "3");
  terminal.type("@gG[f");
  EXPECT_EQ(console.AskChoiceBetween("@", "G"), "F");
  EXPECT_EQ(terminal.keysLeft(), 0u);
}

TEST_F(ConsoleTest, ClearFieldBlanksAndReturnsTheCursor) {
  console.MoveCursor(20, 1);
  console.PrintText(std::string(70, 'x'), Ending::None);
  console.ClearField(20, 1, 60);
  EXPECT_EQ(row(20), std::string(60, ' ') + std::string(10, 'x'));
  EXPECT_EQ(console.screen().row(), 20);
  EXPECT_EQ(console.screen().column(), 1);
}

TEST_F(ConsoleTest, UnreadableDriveListsNoFilesFoundAndArmsTheErrorScreen) {
  test::NullDrives drives;
  EXPECT_EQ(console.errorGuard(), ErrorGuard::Unarmed);
  console.ShowDirectoryListing(drives, "Q:");
  EXPECT_EQ(row(1), "No Files Found");
  EXPECT_EQ(console.errorGuard(), ErrorGuard::GeneralErrorScreen);
}

// Drives whose listing stops with an exception that is not one of the program's failures.
class ListingThrows final : public Drives {
 public:
  DirectoryListing list(std::string_view) override { throw std::runtime_error("out of handles"); }
  InputFile readInput(std::string_view, std::size_t) override { throw Failure("Path not found"); }
  std::unique_ptr<OutputFile> createOutput(std::string_view, const OutputRules&) override {
    throw Failure("Path not found");
  }
};

TEST_F(ConsoleTest, OtherExceptionOfAListingPassesWithTheErrorScreenArmed) {
  ListingThrows drives;
  EXPECT_THROW(console.ShowDirectoryListing(drives, "A:"), std::runtime_error);
  // Not taken for an unreadable drive, and the next failure gets the general error screen.
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(console.errorGuard(), ErrorGuard::GeneralErrorScreen);
}

TEST_F(ConsoleTest, PrintNumberAddsTheBlankAfterTheNumberText) {
  console.PrintText("Iterations = ", Ending::None);
  console.PrintNumber(150, Ending::None);
  console.PrintText("|", Ending::None);
  EXPECT_EQ(row(1), "Iterations =  150 |");
}

// A terminal that tells after every poll that finds no key that the next three checks will find
// none, and has one key from the `keyFrom`-th check on (counting every check, those it handed
// out too). Records at which checks it was polled, and in which form.
class QuietTerminal final : public Terminal {
 public:
  std::optional<KeyText> pollKey(const Screen&) override { return poll(false); }
  std::optional<KeyText> pollKey(const Framebuffer&, const Screen&) override { return poll(true); }
  std::uint64_t quietChecks() override {
    checks += 3;
    return 3;
  }
  KeyText waitKey(const Screen&) override { return KeyText("w"); }
  KeyText waitKey(const Framebuffer&, const Screen&) override { return KeyText("w"); }
  void tone(double, double) override {}
  void bell() override {}

  std::uint64_t keyFrom = 0;  // 0: none
  std::uint64_t checks = 0;
  std::vector<std::pair<std::uint64_t, bool>> polls;  // the check, and whether graphics

 private:
  std::optional<KeyText> poll(bool graphics) {
    polls.emplace_back(++checks, graphics);
    if (keyFrom == 0 || checks < keyFrom) return std::nullopt;
    keyFrom = 0;
    return KeyText("k");
  }
};

TEST(ConsoleKeyChecks, ChecksTheTerminalSaysFindNothingAreMadeWithoutItAndNoKeyIsLost) {
  QuietTerminal terminal;
  Console console(terminal);
  using Polls = std::vector<std::pair<std::uint64_t, bool>>;
  for (int i = 0; i < 12; ++i) EXPECT_FALSE(console.TakeWaitingKey());
  EXPECT_EQ(terminal.polls, (Polls{{1, false}, {5, false}, {9, false}}));
  // A key that comes during checks made without the terminal is taken at its next poll, once.
  terminal.keyFrom = 14;
  int checks = 12;
  while (!console.TakeWaitingKey()) ++checks;
  EXPECT_EQ(checks + 1, 17);
  EXPECT_EQ(terminal.polls.back(), (std::pair<std::uint64_t, bool>{17, false}));
  // The check after a key polls at once; a key wait and each change of display mode drop the
  // checks handed out, so the check after them polls, in the mode it is made in.
  EXPECT_FALSE(console.TakeWaitingKey());
  console.WaitKey();
  EXPECT_FALSE(console.TakeWaitingKey());
  console.EnterGraphicsMode();
  EXPECT_FALSE(console.TakeWaitingKey());
  EXPECT_FALSE(console.TakeWaitingKey());
  console.LeaveGraphicsMode();
  EXPECT_FALSE(console.TakeWaitingKey());
  EXPECT_EQ(terminal.polls, (Polls{{1, false},
                                   {5, false},
                                   {9, false},
                                   {13, false},
                                   {17, false},
                                   {18, false},
                                   {22, false},
                                   {26, true},
                                   {30, false}}));
}

}  // namespace
}  // namespace morv

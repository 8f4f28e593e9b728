#include "generator/negative_check_dialogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "console/console.h"
#include "generator/chaos_generator.h"
#include "generator/negative_check.h"
#include "generator/warm_up.h"
#include "support/key_sets.h"
#include "support/scripted_terminal.h"
#include "text/number_text.h"

namespace morv {
namespace {

// A screen as rows of texts at columns; rows not named are blank.
std::string picture(const std::map<int, std::map<int, std::string>>& rows) {
  std::string all;
  for (int row = 1; row <= Screen::kRows; ++row) {
    std::string text;
    if (const auto found = rows.find(row); found != rows.end()) {
      for (const auto& [column, piece] : found->second) {
        if (text.size() < static_cast<std::size_t>(column - 1)) text.resize(column - 1, ' ');
        text.replace(column - 1, piece.size(), piece);
      }
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    all += text + '\n';
  }
  return all;
}

std::map<int, std::map<int, std::string>> heading() {
  return {{5, {{1, "     Now Checking For Negative Stream Errors"}}},
          {6, {{1, "     (Ideally, Check A Minimum Of 10 Times The Number Of Bytes In A "}}},
          {7, {{1, "          Typical Plain Text File, But At Least 10,000)"}}}};
}

class NegativeCheckDialogue : public ::testing::Test {
 protected:
  // One run of the check after a warm-up, with the key that ends it seen by the poll that comes
  // after `iterations` steps; returns the screen at the final key wait.
  Screen run(const KeySet& keys, std::uint64_t iterations) {
    warmUp(generator, keys);
    terminal.pressAtPoll(terminal.polls() + iterations + 1, "q");
    terminal.type(" ");
    RunNegativeStreamCheck(console, generator);
    EXPECT_EQ(terminal.keysLeft(), 0u);
    return terminal.screensAtWait().back();
  }

  test::ScriptedTerminal terminal;
  Console console{terminal};
  ChaosGenerator generator;
};

TEST_F(NegativeCheckDialogue, KeyBeforeTheFirstIteration) {
  const Screen atWait = run(test::suggestedKeys(), 0);
  auto rows = heading();
  rows[17] = {{10, "There Were No Errors In 0  Iterations"}};
  rows[25] = {{1, "{Press Any Key To Return}"}};
  EXPECT_EQ(atWait.toString(), picture(rows));
  // No step was taken, and the screen is cleared on the way back to the menu.
  ChaosGenerator warm;
  warmUp(warm, test::suggestedKeys());
  EXPECT_EQ(generator.X(), warm.X());
  EXPECT_EQ(console.screen().toString(), picture({}));
}

// The display is refreshed at multiples of 100 only; the summary has the true count, and the
// generator has moved on by one step per iteration.
TEST_F(NegativeCheckDialogue, KeyAfter150Iterations) {
  const Screen atWait = run(test::suggestedKeys(), 150);
  auto rows = heading();
  rows[10] = {{10, "Iterations =  100"}};
  rows[12] = {{10, "Errors     ="}, {29, "X  0"}, {43, "Y  0"}, {57, "Z  0"}};
  rows[17] = {{10, "There Were No Errors In 150  Iterations"}};
  rows[25] = {{1, "{Press Any Key To Return}"}};
  EXPECT_EQ(atWait.toString(), picture(rows));
  ChaosGenerator stepped;
  warmUp(stepped, test::suggestedKeys());
  for (int i = 0; i < 150; ++i) stepped.step();
  EXPECT_EQ(generator.X(), stepped.X());
  EXPECT_EQ(generator.Y(), stepped.Y());
  EXPECT_EQ(generator.Z(), stepped.Z());
}

TEST_F(NegativeCheckDialogue, ErrorsGiveThePercentageAndTheNotes) {
  const Screen atWait = run(test::negativeStreamKeys(), 60000);
  auto rows = heading();
  rows[10] = {{10, "Iterations =  60000"}};
  rows[12] = {{10, "Errors     ="}, {29, "X  0"}, {43, "Y  3"}, {57, "Z  6"}};
  rows[17] = {{10, "There Were 9  In 60000  Iterations, Or 0.0150%"}};
  rows[20] = {{1, "        Note: Negative Stream Errors Are Forced Positive During Use,"}};
  rows[21] = {{1, "        Are Caused By Inherent Internal Computer Rounding Errors,"}};
  rows[22] = {{1, "        And Less Than About 0.25% Should Not Be Considered Serious."}};
  rows[23] = {{1, "        If There Are An Excessive Number, Change One, Or More, Key Values."}};
  rows[25] = {{1, "{Press Any Key To Return}"}};
  EXPECT_EQ(atWait.toString(), picture(rows));
}

// The counts of a second run start from zero although the first found errors.
TEST_F(NegativeCheckDialogue, SecondRunStartsFromZero) {
  run(test::negativeStreamKeys(), 60000);
  const Screen atWait = run(test::negativeStreamKeys(), 5000);
  EXPECT_EQ(atWait.rowText(17).substr(9, 45), "There Were 1  In 5000  Iterations, Or 0.0200%");
}

// A terminal that finds the key at the poll after `iterations` iterations, and at every poll
// before it compares the running counts on the screen with the true counts of a twin generator
// as they stood at the last multiple of 100: each row as printing it whole puts it, and the
// cursor after the count of Z.
class CountsWatcher final : public Terminal {
 public:
  CountsWatcher(const KeySet& keys, std::uint64_t iterations) : keyAt_(iterations + 1) {
    warmUp(twin_, keys);
  }

  std::optional<KeyText> pollKey(const Screen& screen) override {
    // The first poll comes before the first iteration, each other one after an iteration.
    if (++polls_ > 1) {
      twin_.step();
      counts_.record(twin_);
      if (counts_.iterationNumber() % 100 == 0) expectRows();
    }
    if (!mismatch_ && (screen.rowText(10) != row10_ || screen.rowText(12) != row12_ ||
                       (counts_.iterations() >= 100 &&
                        (screen.row() != 12 || screen.column() != cursorColumn_)))) {
      mismatch_ = true;
      ADD_FAILURE() << "after " << counts_.iterations() << " iterations:\n"
                    << screen.rowText(10) << "\n"
                    << screen.rowText(12) << "\ncursor " << screen.row() << ", " << screen.column()
                    << "\nexpected\n"
                    << row10_ << "\n"
                    << row12_ << "\ncursor 12, " << cursorColumn_;
    }
    if (polls_ == keyAt_) return KeyText("q");
    return std::nullopt;
  }
  KeyText waitKey(const Screen&) override { return KeyText(" "); }
  std::optional<KeyText> pollKey(const Framebuffer&, const Screen&) override {
    ADD_FAILURE() << "a graphics poll";
    return std::nullopt;
  }
  KeyText waitKey(const Framebuffer&, const Screen&) override { return KeyText(" "); }
  void tone(double, double) override {}
  void bell() override {}

  // The counts shown last, to see what the run went through.
  const NegativeStreamCounts& shown() const { return shown_; }

 private:
  static std::string placed(const std::map<int, std::string>& pieces) {
    std::string row(Screen::kColumns, ' ');
    for (const auto& [column, piece] : pieces) row.replace(column - 1, piece.size(), piece);
    return row;
  }

  void expectRows() {
    shown_ = counts_;
    const std::string z = "Z " + numberPrintForm(counts_.errorsZ());
    row10_ = placed({{10, "Iterations = " + numberPrintForm(counts_.iterations())}});
    row12_ = placed({{10, "Errors     = "},
                     {29, "X " + numberPrintForm(counts_.errorsX())},
                     {43, "Y " + numberPrintForm(counts_.errorsY())},
                     {57, z}});
    cursorColumn_ = 57 + static_cast<int>(z.size());
  }

  std::uint64_t keyAt_;
  std::uint64_t polls_ = 0;
  ChaosGenerator twin_;
  NegativeStreamCounts counts_;
  NegativeStreamCounts shown_;
  std::string row10_ = std::string(Screen::kColumns, ' ');
  std::string row12_ = std::string(Screen::kColumns, ' ');
  int cursorColumn_ = 0;
  bool mismatch_ = false;
};

// Through error counts that change, counts that gain a digit (9900 to 10000, 99900 to 100000)
// and a carry through two digits (109900 to 110000).
TEST(NegativeCheckRunningCounts, AtEveryKeyCheckThoseOfTheLastHundredAsPrintedWhole) {
  const KeySet keys = test::negativeStreamKeys();
  CountsWatcher terminal(keys, 110150);
  Console console(terminal);
  ChaosGenerator generator;
  warmUp(generator, keys);
  RunNegativeStreamCheck(console, generator);
  EXPECT_EQ(terminal.shown().iterations(), 110100);
  // Y 3 and Z 6 in the first 60000, then one more Z.
  EXPECT_EQ(terminal.shown().errorsX(), 0);
  EXPECT_EQ(terminal.shown().errorsY(), 3);
  EXPECT_EQ(terminal.shown().errorsZ(), 7);
}

}  // namespace
}  // namespace morv

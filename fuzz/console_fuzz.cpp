// Key sequences of any kind into the line editor and the answer loops, from any cursor place and
// after a prompt of any length. At every key wait the cursor is on the screen and row 25 is as it
// was (unless the entry itself began there), and no entry is longer than 255 characters.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/line_editor.h"
#include "display/framebuffer.h"
#include "display/key_text.h"
#include "display/screen.h"
#include "fuzz_support.h"
#include "terminal/terminal.h"

namespace {

using morv::fuzz::check;

struct KeysUsedUp {};

constexpr std::string_view kRow25 = "row 25 stays";

// Gives the keys of the input and checks the screen each time the program waits for one.
class FuzzTerminal final : public morv::Terminal {
 public:
  // The keys of the next run, in place of any left from the last.
  void load(std::string_view keys) {
    keys_.clear();
    waits_ = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == '\0' && i + 1 < keys.size()) {
        keys_.push_back(morv::extendedKey(static_cast<unsigned char>(keys[++i])));
      } else {
        keys_.push_back(morv::KeyText(1, keys[i]));
      }
    }
  }

  // Row 25 as it must stay, from the next wait on; nothing once an entry begins there.
  void keepRow25(std::optional<std::string> row) { row25_ = std::move(row); }

  std::optional<morv::KeyText> pollKey(const morv::Screen& screen) override {
    checkScreen(screen);
    if (keys_.empty()) throw KeysUsedUp{};
    return next();
  }
  morv::KeyText waitKey(const morv::Screen& screen) override {
    checkScreen(screen);
    if (keys_.empty()) throw KeysUsedUp{};
    return next();
  }
  std::optional<morv::KeyText> pollKey(const morv::Framebuffer&,
                                       const morv::Screen& overlay) override {
    return pollKey(overlay);
  }
  morv::KeyText waitKey(const morv::Framebuffer&, const morv::Screen& overlay) override {
    return waitKey(overlay);
  }
  void tone(double, double) override {}
  void bell() override {}

 private:
  morv::KeyText next() {
    morv::KeyText key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }

  void checkScreen(const morv::Screen& screen) {
    check(screen.row() >= 1 && screen.row() <= morv::Screen::kRows,
          "the cursor row is on the screen");
    check(screen.column() >= 1 && screen.column() <= morv::Screen::kColumns + 1,
          "the cursor column is on the screen");
    // Row 25 at every 8th wait (and at the end of every entry, below): taking the row's text at
    // each key made the runs several times slower.
    if (row25_ && ++waits_ % 8 == 0) checkRow25(screen);
  }

 public:
  void checkRow25(const morv::Screen& screen) const {
    if (row25_) check(screen.rowText(25) == *row25_, "row 25 is kept", screen.rowText(25));
  }

 private:
  std::deque<morv::KeyText> keys_;
  std::optional<std::string> row25_;
  std::uint64_t waits_ = 0;
};

// One console for all runs (its picture alone is 224 KB to clear), set back at each start.
struct Session {
  FuzzTerminal terminal;
  morv::Console console{terminal};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morv::fuzz::Input input(data, size);
  const std::uint8_t action = input.byte();
  const int row = input.byte() % morv::Screen::kRows + 1;
  const int column = input.byte() % morv::Screen::kColumns + 1;
  const std::size_t promptLength = input.byte() % 100;
  const std::string prompt(promptLength, 'P');
  static Session session;
  FuzzTerminal& terminal = session.terminal;
  morv::Console& console = session.console;
  terminal.keepRow25(std::nullopt);
  terminal.load(input.rest());
  console.ClearScreen();
  console.MoveCursor(25, 1);
  console.PrintText(kRow25, morv::Ending::None);
  console.MoveCursor(row, column);

  try {
    for (;;) {
      // What begins on row 25 may write there; what begins above it leaves row 25 alone.
      if (console.screen().row() == morv::Screen::kRows) {
        terminal.keepRow25(std::nullopt);
      } else {
        terminal.keepRow25(console.screen().rowText(25));
      }
      switch (action % 6) {
        case 0: console.AskNumber(prompt); break;
        case 1: {
          const std::string text = console.AskText(prompt);
          check(text.size() <= morv::LineEditor::kMaxLength,
                "a text entry has at most 255 characters");
          break;
        }
        case 2: {
          const std::string line = console.AskLine(prompt);
          check(line.size() <= morv::LineEditor::kMaxLength, "a line has at most 255 characters");
          break;
        }
        case 3: {
          const std::string key = console.AskChoice({"Y", "N", "\x1b"});
          check(key == "Y" || key == "N" || key == "\x1b", "a choice is one of the keys offered");
          break;
        }
        case 4: {
          const std::string key = console.AskChoiceBetween("0", "6");
          check(key > "0" && key < "6", "a choice lies between its bounds");
          break;
        }
        default:
          // A text printed in between, as the dialogues print their screens between the entries.
          console.PrintText(prompt, morv::Ending::Zone);
          console.TakeWaitingKey();
          break;
      }
      terminal.checkRow25(console.screen());
      // A typed entry ends with a line end, which never leaves the cursor on row 25.
      if (action % 6 <= 2) {
        check(console.screen().row() <= morv::Screen::kScrollRows, "an entry ends above row 25");
      }
    }
  } catch (const KeysUsedUp&) {
    terminal.checkRow25(console.screen());
  }
  return 0;
}

#pragma once
// The editor of typed entries: characters are echoed at the cursor and can be edited until Enter.

#include <string>

namespace morv {

class Screen;
class Terminal;

class LineEditor final {
 public:
  static constexpr std::size_t kMaxLength = 255;

  LineEditor(Screen& screen, Terminal& terminal) : screen_(screen), terminal_(terminal) {}

  // Reads one line from the cursor on. Printable keys are inserted (at most kMaxLength of them);
  // Backspace and Delete remove, Left/Right/Home/End move, Escape empties the line; other keys are
  // ignored. After Enter the cursor is at column 1 of the row below the text.
  std::string readLine();

 private:
  void render(std::size_t erase);
  void placeAnchor();

  Screen& screen_;
  Terminal& terminal_;
  std::string text_;
  std::size_t position_ = 0;
  int anchorRow_ = 1;
  int anchorColumn_ = 1;
};

}  // namespace morv

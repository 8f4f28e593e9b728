/*
 * Lets the user type and edit one line in place on the screen. readLine applies each key to a text
 * and an insert position held in memory, then has render redraw the entry from its anchor, the
 * cell where it began. The anchor must therefore follow the text whenever writing scrolls the
 * screen.
 */
#include "console/line_editor.h"

#include "display/key_text.h"
#include "display/screen.h"
#include "terminal/terminal.h"

namespace morv {

namespace {

bool isTypable(const KeyText& key) {
  // The unsigned cast keeps bytes 128 to 255 typable where char is signed.
  if (key.size() != 1) return false;
  const auto ch = static_cast<unsigned char>(key[0]);
  return ch >= 32 && ch != 127;
}

}  // namespace

void LineEditor::placeAnchor() { screen_.moveCursor(anchorRow_, anchorColumn_); }

void LineEditor::render(std::size_t erase) {
  // Writing can scroll the screen when the text runs past row 24; the anchor moves up with it.
  const auto scrollsBefore = screen_.scrollCount();
  placeAnchor();
  screen_.write(text_);
  // Blanks cover the cells a shortened text gives up: Escape after five characters makes erase 5.
  screen_.write(std::string(erase, ' '));
  anchorRow_ -= static_cast<int>(screen_.scrollCount() - scrollsBefore);
  if (anchorRow_ < 1) anchorRow_ = 1;
  if (position_ == text_.size() && erase == 0) return;
  // Writing the text again up to the insert position leaves the cursor there, even when the entry
  // spans several rows.
  placeAnchor();
  screen_.write(std::string_view(text_).substr(0, position_));
}

std::string LineEditor::readLine() {
  text_.clear();
  position_ = 0;
  // A cursor past the last column would give an anchor outside the grid, so the entry starts on
  // the next row.
  if (screen_.column() > Screen::kColumns) screen_.lineEnd();
  anchorRow_ = screen_.row();
  anchorColumn_ = screen_.column();
  for (;;) {
    const KeyText key = terminal_.waitKey(screen_);
    const std::size_t before = text_.size();
    if (key.size() == 1 && key[0] == key::kEnter) break;
    if (isTypable(key)) {
      if (text_.size() >= kMaxLength) continue;
      text_.insert(position_++, 1, key[0]);
    } else if (key.size() == 1 && key[0] == key::kBackspace) {
      if (position_ == 0) continue;
      text_.erase(--position_, 1);
    } else if (key.size() == 1 && key[0] == key::kEscape) {
      text_.clear();
      position_ = 0;
    } else if (isExtendedKey(key)) {
      switch (scanCodeOf(key)) {
        case scan::kLeft:
          if (position_ > 0) --position_;
          break;
        case scan::kRight:
          if (position_ < text_.size()) ++position_;
          break;
        case scan::kHome: position_ = 0; break;
        case scan::kEnd: position_ = text_.size(); break;
        case scan::kDelete:
          if (position_ < text_.size()) text_.erase(position_, 1);
          break;
        default: continue;
      }
    } else {
      continue;
    }
    render(before > text_.size() ? before - text_.size() : 0);
  }
  // Enter may come with the cursor inside the text; redrawing to its end first makes the line end
  // fall below the whole entry.
  position_ = text_.size();
  render(0);
  screen_.lineEnd();
  return text_;
}

}  // namespace morv

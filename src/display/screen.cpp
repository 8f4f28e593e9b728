#include "display/screen.h"

#include <algorithm>
#include <cstring>

namespace morv {

Screen::Screen() { clear(); }

Cell Screen::blank() const {
  return Cell{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
}

void Screen::clear() {
  // Cleared once per block by the cipher's progress screens: doubling copies fill the cells in a
  // dozen block moves instead of 2,000 three-byte stores.
  cells_[0] = blank();
  for (std::size_t filled = 1; filled < cells_.size(); filled *= 2) {
    std::memcpy(cells_.data() + filled, cells_.data(),
                std::min(filled, cells_.size() - filled) * sizeof(Cell));
  }
  row_ = 1;
  column_ = 1;
  ++version_;
}

void Screen::moveCursor(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
  ++version_;
}

void Screen::setColours(int foreground, int background) {
  foreground_ = std::clamp(foreground, 0, 31);
  background_ = std::clamp(background, 0, 7);
}

void Screen::scrollUp() {
  std::copy(cells_.begin() + kColumns, cells_.begin() + kScrollRows * kColumns, cells_.begin());
  std::fill(cells_.begin() + (kScrollRows - 1) * kColumns, cells_.begin() + kScrollRows * kColumns,
            blank());
  ++scrolls_;
}

void Screen::lineEnd() {
  // Row 25 is never scrolled: a line end made there scrolls rows 1-24 like one made on row 24.
  if (row_ >= kScrollRows) {
    scrollUp();
    row_ = kScrollRows;
  } else {
    ++row_;
  }
  column_ = 1;
  ++version_;
}

void Screen::write(std::string_view text) {
  const Cell paint = blank();
  while (!text.empty()) {
    // The wrap after column 80 waits for the next character, so a text that ends in column 80
    // and is followed by a line end moves down one row, not two.
    if (column_ > kColumns) lineEnd();
    const auto run = std::min(text.size(), static_cast<std::size_t>(kColumns - column_ + 1));
    Cell* cells = &cells_[index(row_, column_)];
    for (std::size_t i = 0; i < run; ++i) {
      cells[i] = paint;
      cells[i].ch = static_cast<unsigned char>(text[i]);
    }
    column_ += static_cast<int>(run);
    text.remove_prefix(run);
  }
  ++version_;
}

void Screen::nextZone() {
  const int next = ((column_ - 1) / kZoneWidth + 1) * kZoneWidth + 1;
  if (next + kZoneWidth - 1 > kColumns) {
    lineEnd();
  } else {
    column_ = next;
    ++version_;
  }
}

void Screen::printItem(std::string_view text, Ending ending) {
  const int left = kColumns - column_ + 1;
  if (static_cast<int>(text.size()) > left && column_ != 1) lineEnd();
  write(text);
  switch (ending) {
    case Ending::LineEnd: lineEnd(); break;
    case Ending::Zone: nextZone(); break;
    case Ending::None: break;
  }
}

std::string Screen::rowText(int row) const {
  std::string text(kColumns, ' ');
  for (int c = 1; c <= kColumns; ++c) text[c - 1] = static_cast<char>(cell(row, c).ch);
  return text;
}

std::string Screen::toString() const {
  std::string all;
  for (int r = 1; r <= kRows; ++r) {
    std::string text = rowText(r);
    text.erase(text.find_last_not_of(' ') + 1);
    all += text;
    all += '\n';
  }
  return all;
}

}  // namespace morv

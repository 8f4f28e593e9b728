/*
 * Gathers the screen row by row into one string, then cuts it back once to the last non-empty row.
 */
#include "display/screen_text.h"

#include "display/cp437.h"

namespace morv {
namespace {

std::string rowText(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= Screen::kColumns; ++column) {
    text += cp437ToUtf8(screen.cell(row, column).ch);
  }
  // A blank row gives npos, and npos + 1 wraps to 0, which erases it all.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

std::string plainScreenText(const Screen& screen) {
  std::string text;
  std::size_t kept = 0;  // the length up to the last row that holds something
  for (int row = 1; row <= Screen::kRows; ++row) {
    const std::string line = rowText(screen, row);
    text += line;
    text += '\n';
    if (!line.empty()) kept = text.size();
  }
  text.resize(kept);
  return text;
}

}  // namespace morv

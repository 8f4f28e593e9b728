#pragma once

#include <string>

#include "display/screen.h"

namespace morv::test {

// A row of the screen without its trailing blanks.
inline std::string row(const Screen& screen, int r) {
  std::string text = screen.rowText(r);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The text as a whole row of 80 columns.
inline std::string fullRow(std::string text) {
  text.resize(Screen::kColumns, ' ');
  return text;
}

}  // namespace morv::test

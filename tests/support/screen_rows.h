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

}  // namespace morv::test

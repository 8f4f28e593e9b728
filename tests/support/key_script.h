#pragma once
// Key presses that walk a dialogue, for tests that need to get somewhere quickly.

#include <string>
#include <vector>

#include "support/scripted_terminal.h"

namespace morv::test {

// Each text typed and followed by Enter.
inline void enterLines(ScriptedTerminal& terminal, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    terminal.type(line);
    terminal.type("\r");
  }
}

// Menu choice 1 through the keyboard path: the nine keys and the block size as given, printable
// and bits answers, confirmed, not saved.
inline void typeKeySet(ScriptedTerminal& terminal, const std::vector<std::string>& numbers,
                       const std::string& printable = "Y", const std::string& bits = "8") {
  terminal.type("1K");
  enterLines(terminal, numbers);
  terminal.type(printable + bits + "YN");
}

// The suggested keys: M 1000003, O 10, R 28, B 2.6667, D .01, X 500000, Y 1000, Z 10, Begin 1,
// block size 16.
inline const std::vector<std::string>& suggestedKeyLines() {
  static const std::vector<std::string> lines = {"1000003", "10",   "28", "2.6667", ".01",
                                                 "500000",  "1000", "10", "1",      "16"};
  return lines;
}

}  // namespace morv::test

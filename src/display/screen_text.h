#pragma once
// The screen as plain text, for printing the last screen to standard output after the terminal
// has been restored: many terminals wipe the program's screen when it ends.

#include <string>

#include "display/screen.h"

namespace morv {

// The rows with trailing blanks trimmed, each followed by '\n', trailing empty rows dropped; bytes
// outside printable ASCII as the UTF-8 of their code page 437 glyphs.
std::string plainScreenText(const Screen& screen);

}  // namespace morv

#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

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

// The screen as an expected screen is written: each row without its trailing blanks and ended by
// '\n', the blank rows below the last shown one left out (a status line on row 25 keeps the blank
// rows above it).
inline std::string shownScreen(const Screen& screen) {
  std::string text = screen.toString();
  while (text.size() >= 2 && text.ends_with("\n\n")) text.pop_back();
  return text == "\n" ? std::string() : text;
}

// Compares a whole screen with an expected one written as a raw string that starts on the line
// after its opening quote. A failure prints the screen shown as such a raw string, so that a
// changed screen can be read, and judged, in one piece.
inline ::testing::AssertionResult screenIs(const char* screenExpression, const char*,
                                           const Screen& screen, std::string_view expected) {
  if (expected.starts_with('\n')) expected.remove_prefix(1);
  const std::string shown = shownScreen(screen);
  if (shown == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << screenExpression << " is not the expected screen.\nExpected:\n"
         << expected << "Shown:\nR\"(\n"
         << shown << ")\"";
}

}  // namespace morv::test

// EXPECT_SCREEN(screen, R"(
// first row
// ...
// )");
#define EXPECT_SCREEN(screen, expected) \
  EXPECT_PRED_FORMAT2(::morv::test::screenIs, screen, expected)

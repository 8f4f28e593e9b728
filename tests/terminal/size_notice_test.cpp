/*
 * Checks the lines shown when a terminal is smaller than 80 by 25. The first test pins the exact
 * wording as the room shrinks, and the second sweeps the sizes from 0 by 0 to 80 by 25 for the
 * limits that hold whatever the wording: no more lines than rows, no line wider than the columns,
 * and the word Enter present wherever it fits.
 */
#include "terminal/size_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morv {
namespace {

using Lines = std::vector<std::string>;

std::string joined(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
  return text;
}

TEST(SizeNotice, WrapsToTheWidthAndKeepsTheEnterHint) {
  EXPECT_EQ(sizeNoticeLines(80, 24),
            (Lines{"Morvathelin needs a terminal of 80 columns by 25 rows.",
                   "This one is 80 by 24: make it larger, or press Enter to go on anyway."}));
  // With "on" the second line would take 61 columns, so it breaks after "go" at 58.
  EXPECT_EQ(sizeNoticeLines(60, 20),
            (Lines{"Morvathelin needs a terminal of 80 columns by 25 rows.",
                   "This one is 60 by 20: make it larger, or press Enter to go", "on anyway."}));
  EXPECT_EQ(sizeNoticeLines(40, 10),
            (Lines{"Morvathelin needs a terminal of 80", "columns by 25 rows.",
                   "This one is 40 by 10: make it larger, or", "press Enter to go on anyway."}));
  // Here a shorter wording takes over, whose first two lines fill the 30 columns exactly.
  EXPECT_EQ(
      sizeNoticeLines(30, 3),
      (Lines{"Needs 80 x 25, this is 30 x 3:", "make it larger, or press Enter", "to go on."}));
  EXPECT_EQ(sizeNoticeLines(26, 2), (Lines{"Needs 80 x 25: resize, or", "press Enter"}));
  EXPECT_EQ(sizeNoticeLines(20, 2), Lines{"Press Enter to go on"});
  EXPECT_EQ(sizeNoticeLines(12, 1), Lines{"Enter: go on"});
  EXPECT_EQ(sizeNoticeLines(6, 2), (Lines{"Enter:", "go on"}));
}

TEST(SizeNotice, NeverPassesTheTerminal) {
  for (int columns = 0; columns <= 80; ++columns) {
    for (int rows = 0; rows <= 25; ++rows) {
      const Lines lines = sizeNoticeLines(columns, rows);
      EXPECT_LE(lines.size(), static_cast<std::size_t>(rows)) << columns << " x " << rows;
      for (const std::string& line : lines) {
        EXPECT_LE(line.size(), static_cast<std::size_t>(columns)) << columns << " x " << rows;
      }
      // Five columns are the least that hold the word Enter on one line.
      if (columns >= 5 && rows >= 1) {
        EXPECT_NE(joined(lines).find("Enter"), std::string::npos) << columns << " x " << rows;
      }
    }
  }
  // "Enter:" needs six columns, so the colon moves to a line of its own, and "on" is dropped
  // because the three rows are used up.
  EXPECT_EQ(sizeNoticeLines(5, 3), (Lines{"Enter", ":", "go"}));
}

}  // namespace
}  // namespace morv

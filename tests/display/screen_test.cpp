/*
 * Checks how a Screen of 25 rows and 80 columns places printed items and moves its cursor. The
 * tests position the cursor, print with an Ending that says what follows the text, and read back
 * cells, rows and the cursor. Row 25 acts as a status line that stays out of scrolling.
 */
#include "display/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "support/screen_rows.h"

namespace morv {
namespace {

using test::row;

TEST(Screen, FitRuleStartsAnItemThatDoesNotFitOnTheNextRow) {
  const struct {
    int column;
    std::size_t length;
    int expectRow;
    int expectColumn;
  } cases[] = {
      {50, 69, 23, 1},   // the welcome screen's notice
      {70, 20, 23, 1},   // 11 columns left
      {61, 20, 22, 61},  // exactly fits
      {1, 100, 22, 1},   // never a line end first at column 1
  };
  // From column 61, 80 - 61 + 1 = 20 columns remain, so 20 characters stay on row 22; from column
  // 70 only 11 remain.
  for (const auto& c : cases) {
    Screen s;
    s.moveCursor(22, c.column);
    s.printItem(std::string(c.length, 'x'), Ending::None);
    EXPECT_EQ(s.cell(c.expectRow, c.expectColumn).ch, 'x') << c.column << " " << c.length;
    if (c.expectColumn > 1) {
      EXPECT_EQ(s.cell(c.expectRow, c.expectColumn - 1).ch, ' ');
    }
  }
}

TEST(Screen, LineEndOnRows24And25ScrollsRows1To24AndKeepsRow25) {
  for (int startRow : {24, 25}) {
    Screen s;
    s.moveCursor(1, 1);
    s.printItem("top", Ending::None);
    s.moveCursor(2, 1);
    s.printItem("second", Ending::None);
    s.moveCursor(25, 1);
    s.printItem("{status}", Ending::None);
    s.moveCursor(startRow, 5);
    s.lineEnd();
    EXPECT_EQ(row(s, 1), "second") << startRow;
    EXPECT_EQ(row(s, 24), "");
    EXPECT_EQ(row(s, 25), "{status}");
    EXPECT_EQ(s.row(), 24);
    EXPECT_EQ(s.column(), 1);
  }
}

TEST(Screen, TextFillingARowAndALineEndMoveDownOnce) {
  // After column 80 the move to the next row must wait for more text, or the line end would add a
  // second one.
  Screen s;
  s.printItem(std::string(80, 'a'), Ending::LineEnd);
  EXPECT_EQ(s.row(), 2);
  s.printItem(std::string(81, 'b'), Ending::LineEnd);
  EXPECT_EQ(row(s, 3), "b");
  EXPECT_EQ(s.row(), 4);
  s.moveCursor(25, 1);
  s.printItem(std::string(80, 's'), Ending::None);  // a full status line does not scroll
  EXPECT_EQ(s.scrollCount(), 0u);
}

// Zones start at columns 1, 15, 29, 43, 57 and 71. The 13 characters from column 10 end at 22, so
// the next zone is 29.
TEST(Screen, PrintZonesAreFourteenColumnsWide) {
  Screen s;
  s.moveCursor(12, 10);
  s.printItem("Errors     = ", Ending::Zone);
  EXPECT_EQ(s.column(), 29);
  s.printItem("X ", Ending::None);
  s.printItem(" 0 ", Ending::Zone);
  EXPECT_EQ(s.column(), 43);
  s.moveCursor(12, 60);
  s.printItem("z", Ending::Zone);  // the zone at 71 would not leave 14 columns
  EXPECT_EQ(s.row(), 13);
  EXPECT_EQ(s.column(), 1);
}

TEST(Screen, ClearUsesTheCurrentColoursAndHomesTheCursor) {
  Screen s;
  s.setColours(14, 1);
  s.moveCursor(9, 9);
  s.clear();
  EXPECT_EQ(s.cell(25, 80), (Cell{' ', 14, 1}));
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.column(), 1);
  // The cell keeps 29 whole, whereas a Framebuffer reduces colours to four bits.
  s.setColours(29, 1);
  s.printItem("*", Ending::None);
  EXPECT_EQ(s.cell(1, 1), (Cell{'*', 29, 1}));
}

}  // namespace
}  // namespace morv

/*
 * Checks how a screen cell becomes something a terminal can show. The character set and a function
 * giving each glyph's width decide the glyph table and whether braille is used; the terminal's
 * colour and pair counts decide the colour mode. Together these form a TerminalLooks, with which
 * shownCell picks the text or the picture for a position, and cellStyle then turns the chosen
 * cell's palette colours into terminal colours and attributes. The tests take these steps one at a
 * time, with width functions of their own, so the results do not depend on the terminal they run
 * in.
 */
#include "terminal/terminal_cells.h"

#include <gtest/gtest.h>

#include <string>

namespace morv {
namespace {

int oneColumn(wchar_t) { return 1; }
// As a terminal whose font lacks the house (U+2302) and the braille patterns.
int withoutHouseOrBraille(wchar_t glyph) {
  // A width of -1 means the glyph cannot be shown; the condition covers U+2302 alone or the whole
  // braille range.
  return glyph == 0x2302 || (glyph >= 0x2800 && glyph <= 0x28FF) ? -1 : 1;
}

// The table is indexed by screen byte. A byte whose glyph the terminal cannot show becomes '?', as
// 0x7F does when the house is lacking, while byte 0 is a blank in either character set.
TEST(TerminalCells, ScreenBytesShowAsThemselvesOrTheirGlyphOnlyWhereItTakesOneColumn) {
  const struct {
    bool utf8;
    int (*columnsOf)(wchar_t);
    unsigned char byte;
    wchar_t glyph;
  } cases[] = {
      {true, oneColumn, 'A', L'A'},
      {true, oneColumn, 0xB0, 0x2591},
      {true, oneColumn, 0x01, 0x263A},
      {true, oneColumn, 0, L' '},
      {true, oneColumn, 0x7F, 0x2302},
      {true, withoutHouseOrBraille, 0x7F, L'?'},
      {false, oneColumn, 'A', L'A'},
      {false, oneColumn, 0xB0, L'?'},
      {false, oneColumn, 0x1B, L'?'},
      {false, oneColumn, 0, L' '},
      {false, withoutHouseOrBraille, '~', L'~'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(glyphsFor(c.utf8, c.columnsOf)[c.byte], c.glyph)
        << "byte " << int{c.byte} << (c.utf8 ? " in UTF-8" : " in another character set");
  }
  EXPECT_TRUE(brailleShows(true, oneColumn));
  EXPECT_FALSE(brailleShows(true, withoutHouseOrBraille));
  EXPECT_FALSE(brailleShows(false, oneColumn));
}

// An empty value counts as not asking for no colour, just like a null one. Sixteen colours also
// need enough pairs: with 129 the mode is Sixteen, with 128 it falls back to Eight. Fewer than
// eight colours give none at all.
TEST(TerminalCells, ColoursAsTheUserAndTheTerminalAllow) {
  EXPECT_FALSE(noColourAsked(nullptr));
  EXPECT_FALSE(noColourAsked(""));
  EXPECT_TRUE(noColourAsked("1"));
  const struct {
    int colours, pairs;
    ColourMode mode;
  } cases[] = {
      {256, 32767, ColourMode::Sixteen}, {16, 129, ColourMode::Sixteen},
      {16, 128, ColourMode::Eight},      {8, 64, ColourMode::Eight},
      {7, 64, ColourMode::None},         {0, 0, ColourMode::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(colourModeOf(c.colours, c.pairs), c.mode) << c.colours << " colours, " << c.pairs;
  }
}

// The palette and the terminal swap the red and blue bits, so 14 (binary 1110) becomes 11 (1011)
// and 1 becomes 4. With eight colours the bright bit is dropped and a bright foreground turns bold
// instead: 14 gives 3 with bold. A foreground from 16 up loses 16 and blinks: 29 is 13 blinking.
// Without colours only foregrounds 0 and 8 are reversed on a coloured field; 4 on 3 stays plain.
TEST(TerminalCells, EachModeShowsThePaletteInTheTerminalsColours) {
  const struct {
    TerminalCell cell;
    ColourMode mode;
    CellStyle style;
  } cases[] = {
      // Yellow on blue, as the coloured screens are: blue is the palette's 1, the terminal's 4.
      {{L'A', 14, 1}, ColourMode::Sixteen, {11, 4}},
      {{L'A', 14, 1}, ColourMode::Eight, {3, 4, true}},
      {{L'A', 14, 1}, ColourMode::None, {-1, -1, true}},
      {{L'A', 7, 0}, ColourMode::Sixteen, {7, 0}},
      {{L'A', 7, 0}, ColourMode::None, {}},
      // 16-31 are 0-15 blinking.
      {{L'*', 29, 1}, ColourMode::Sixteen, {13, 4, false, true}},
      {{L'*', 29, 1}, ColourMode::Eight, {5, 4, true, true}},
      // The picture's backgrounds go up to 15; eight colours show the dark one.
      {{L' ', 9, 12}, ColourMode::Sixteen, {12, 9}},
      {{L' ', 9, 12}, ColourMode::Eight, {4, 1, true}},
      // Without colours, dark text on a field that is not black is reverse video.
      {{L'A', 0, 7}, ColourMode::None, {-1, -1, false, false, true}},
      {{L'A', 8, 3}, ColourMode::None, {-1, -1, true, false, true}},
      {{L'A', 4, 3}, ColourMode::None, {}},
  };
  for (const auto& c : cases) {
    const CellStyle style = cellStyle(c.cell, c.mode);
    EXPECT_EQ(style, c.style) << "colours " << int{c.cell.foreground} << " on "
                              << int{c.cell.background} << " in mode " << static_cast<int>(c.mode)
                              << ": " << style.foreground << " on " << style.background
                              << (style.bold ? " bold" : "") << (style.blink ? " blink" : "")
                              << (style.reverse ? " reverse" : "");
  }
}

// The glyph table is the same for each caller, so only the colour mode and braille make a
// difference.
TerminalLooks looksOf(ColourMode colours, bool braille) {
  return {colours, glyphsFor(true, oneColumn), braille};
}

// A null picture leaves the text alone to decide. Foreground 30 passes through unchanged, since
// splitting it into 14 and blinking is left to cellStyle; the column after the printed one still
// has the blank in 7 on 0.
TEST(TerminalCells, TextCellsShowTheirGlyphInTheirColours) {
  Screen text;
  text.setColours(30, 1);
  text.moveCursor(3, 5);
  text.printItem("\xB0", Ending::None);
  const TerminalLooks looks = looksOf(ColourMode::Sixteen, true);
  EXPECT_EQ(shownCell(looks, text, nullptr, 3, 5), (TerminalCell{0x2591, 30, 1}));
  EXPECT_EQ(shownCell(looks, text, nullptr, 3, 6), (TerminalCell{L' ', 7, 0}));
}

// A cell is eight dots wide, so x = 8 * 2 falls in column 3. The text "a b c" covers columns 3 to
// 7, and even its printed blanks hide the dots beneath them: column 4 stays a text blank in 14 on
// 1. Columns 1, 2 and 8 were never printed on, so there the picture shows. Without colours a block
// is given as 0 on 7, the pair that cellStyle turns into reverse video.
TEST(TerminalCells, APictureShowsWhereTheTextLeavesItInSight) {
  Framebuffer f;
  f.clear(1);
  f.plot(0, 0, 12);      // cell (1, 1), its top left dot
  f.plot(8 * 2, 0, 12);  // cell (1, 3)
  f.plot(8 * 3, 0, 12);  // cell (1, 4), under a blank between words
  f.plot(8 * 6, 0, 12);  // cell (1, 7), under a letter
  Screen text;
  text.setColours(14, 1);
  text.moveCursor(1, 3);
  text.printItem("a b c", Ending::None);
  const PictureCells picture(f);
  const struct {
    ColourMode colours;
    bool braille;
    int column;
    TerminalCell shown;
  } cases[] = {
      {ColourMode::Sixteen, true, 1, {0x2801, 12, 1}},
      {ColourMode::Sixteen, true, 2, {L' ', 7, 1}},  // no dot: a blank on the background
      {ColourMode::Sixteen, true, 3, {L'a', 14, 1}},
      {ColourMode::Sixteen, true, 4, {L' ', 14, 1}},
      {ColourMode::Sixteen, true, 7, {L'c', 14, 1}},
      {ColourMode::Sixteen, true, 8, {L' ', 7, 1}},
      // Without braille a cell with a dot is a block of its colour.
      {ColourMode::Sixteen, false, 1, {L' ', 1, 12}},
      {ColourMode::Eight, false, 1, {L' ', 1, 12}},
      {ColourMode::None, false, 1, {L' ', 0, 7}},
      {ColourMode::None, false, 2, {L' ', 7, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shownCell(looksOf(c.colours, c.braille), text, &picture, 1, c.column), c.shown)
        << "column " << c.column << " in mode " << static_cast<int>(c.colours)
        << (c.braille ? " with braille" : " without braille");
  }
}

}  // namespace
}  // namespace morv

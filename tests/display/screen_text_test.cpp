/*
 * Checks that a Screen becomes UTF-8 text with one line per row, down to the last row holding
 * text.
 */
#include "display/screen_text.h"

#include <gtest/gtest.h>

namespace morv {
namespace {

TEST(PlainScreenText, TrimsRowsKeepsInnerEmptyRowsDropsTrailingOnes) {
  Screen screen;
  screen.moveCursor(1, 3);
  screen.write("Menu   ");
  screen.moveCursor(3, 1);
  // Bytes 0xB3 and 0x1B come out as the glyphs U+2502 and U+2190.
  screen.write("\xB3 x\x1B");
  EXPECT_EQ(plainScreenText(screen), "  Menu\n\n\xE2\x94\x82 x\xE2\x86\x90\n");
}

TEST(PlainScreenText, BlankScreenIsEmptyAndStatusRowCounts) {
  Screen screen;
  EXPECT_EQ(plainScreenText(screen), "");
  screen.moveCursor(25, 1);
  screen.write("{Press Y Or N}");
  EXPECT_EQ(plainScreenText(screen), std::string(24, '\n') + "{Press Y Or N}\n");
}

}  // namespace
}  // namespace morv

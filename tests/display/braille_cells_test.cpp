#include "display/braille_cells.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace morv {
namespace {

TEST(DotCells, EachPixelSetsTheDotOfItsPartOfTheCell) {
  // At 80 x 25 cells a dot is 4 pixels wide and 3 or 4 high (350 rows over 100 dots).
  const struct {
    int x, y;
    std::size_t cell;
    std::uint8_t dots;
  } cases[] = {
      {0, 0, 0, 0x01},  {3, 2, 0, 0x01}, {0, 4, 0, 0x02},   {0, 7, 0, 0x04},
      {0, 11, 0, 0x40}, {4, 0, 0, 0x08}, {7, 6, 0, 0x10},   {5, 10, 0, 0x20},
      {4, 13, 0, 0x80}, {8, 0, 1, 0x01}, {0, 14, 80, 0x01}, {639, 349, 1999, 0x80},
  };
  for (const auto& c : cases) {
    Framebuffer f;
    f.plot(static_cast<float>(c.x), static_cast<float>(c.y), 12);
    const std::vector<DotCell> cells = dotCells(f, 25, 80);
    ASSERT_EQ(cells.size(), 2000u);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const DotCell expected = i == c.cell ? DotCell{c.dots, 12} : DotCell{0, 0};
      EXPECT_EQ(cells[i], expected) << "pixel (" << c.x << ", " << c.y << "), cell " << i;
    }
  }
}

TEST(DotCells, ACellTakesTheColourOfItsMostCommonSetPixel) {
  Framebuffer f;
  f.clear(1);
  f.line(0, 0, 2, 0, 2);  // three pixels of green
  f.line(4, 5, 5, 5, 9);  // two of bright blue
  f.plot(6, 8, 1);        // the background: not set
  f.line(8, 0, 8, 1, 4);  // next cell: a tie of red
  f.line(9, 4, 9, 5, 6);  // and brown, the higher number
  const std::vector<DotCell> cells = dotCells(f, 25, 80);
  EXPECT_EQ(cells[0], (DotCell{0x01 | 0x10, 2}));
  EXPECT_EQ(cells[1], (DotCell{0x01 | 0x02, 6}));
  EXPECT_EQ(cells[2], (DotCell{0, 1}));
}

TEST(DotCells, AnyCellGridUpToOneDotAPixel) {
  Framebuffer f;
  f.plot(639, 0, 5);
  const std::vector<DotCell> one = dotCells(f, 1, 1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], (DotCell{0x08, 5}));  // the right column's top dot
  const std::vector<DotCell> finest = dotCells(f, 87, 320);
  EXPECT_EQ(finest[319], (DotCell{0x08, 5}));
  for (const auto& [rows, columns] : {std::pair{0, 80}, {25, 0}, {88, 80}, {25, 321}}) {
    EXPECT_THROW(dotCells(f, rows, columns), std::invalid_argument) << rows << " x " << columns;
  }
}

}  // namespace
}  // namespace morv

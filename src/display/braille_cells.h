#pragma once
// The graphics screen as a terminal shows it: each text cell a 2 x 4 grid of dots, as in a
// braille pattern, with one colour for the cell.

#include <cstdint>
#include <vector>

#include "display/framebuffer.h"

namespace morv {

// One text cell's share of a picture shown in rows x columns cells of 2 x 4 dots each. A dot is
// set when any pixel of its part of the picture is not the background; the colour is that of the
// cell's most common pixel that is not the background (on a tie the higher colour number), or the
// background when the cell has none.
struct DotCell {
  // Bit n for dot n + 1 of a braille pattern: bits 0-2 the left column's top three dots, bits 3-5
  // the right column's, bit 6 the left and bit 7 the right bottom dot. U+2800 + dots is the glyph.
  std::uint8_t dots = 0;
  std::uint8_t colour = 0;
  bool operator==(const DotCell&) const = default;
};

// The cells of the whole picture, row by row. Throws std::invalid_argument when rows or columns
// is not positive or there would be more dots than pixels (rows above 87, columns above 320).
std::vector<DotCell> dotCells(const Framebuffer& picture, int rows, int columns);

}  // namespace morv

/*
 * Reduces the picture to cells of 2 x 4 dots. Two tables first assign every pixel column and row
 * to a dot; one pass over the pixels then sets dot bits and counts colours per cell, and a last
 * pass picks each cell's colour from those counts.
 */
#include "display/braille_cells.h"

#include <array>
#include <stdexcept>

namespace morv {
namespace {

// The part each pixel falls in when `pixels` are cut into `parts` (at most `pixels`) nearly equal
// runs.
std::vector<int> partOfPixel(int pixels, int parts) {
  std::vector<int> part(static_cast<std::size_t>(pixels));
  for (int p = 0; p < pixels; ++p) {
    // Rounding down spreads uneven runs: 350 pixels in 100 parts put pixels 0 to 3 in part 0 and 4
    // to 6 in part 1.
    part[static_cast<std::size_t>(p)] =
        static_cast<int>(static_cast<long long>(p) * parts / pixels);
  }
  return part;
}

}  // namespace

std::vector<DotCell> dotCells(const Framebuffer& picture, int rows, int columns) {
  // Within these limits each dot gets at least one pixel.
  if (rows <= 0 || columns <= 0 || 4 * rows > Framebuffer::kHeight ||
      2 * columns > Framebuffer::kWidth) {
    throw std::invalid_argument("a picture cannot be shown in that many cells");
  }
  const std::vector<int> dotColumn = partOfPixel(Framebuffer::kWidth, 2 * columns);
  const std::vector<int> dotRow = partOfPixel(Framebuffer::kHeight, 4 * rows);
  // Braille bit of a dot by its place in the cell: [row in cell][column in cell].
  constexpr std::array<std::array<std::uint8_t, 2>, 4> kBit = {{
      {0x01, 0x08},
      {0x02, 0x10},
      {0x04, 0x20},
      {0x40, 0x80},
  }};
  const auto cellCount = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  std::vector<DotCell> cells(cellCount, DotCell{0, picture.background()});
  // Indexed by colour; the framebuffer keeps only the low four bits, so 16 counters are enough.
  std::vector<std::array<std::uint32_t, 16>> counts(cellCount);
  for (int y = 0; y < Framebuffer::kHeight; ++y) {
    const int dy = dotRow[static_cast<std::size_t>(y)];
    const auto cellRow = static_cast<std::size_t>(dy / 4);
    const auto& bits = kBit[static_cast<std::size_t>(dy % 4)];
    for (int x = 0; x < Framebuffer::kWidth; ++x) {
      const std::uint8_t colour = picture.pixel(x, y);
      if (colour == picture.background()) continue;
      const int dx = dotColumn[static_cast<std::size_t>(x)];
      const std::size_t cell =
          cellRow * static_cast<std::size_t>(columns) + static_cast<std::size_t>(dx / 2);
      // One pixel is enough to set a dot. With dot row 5 and dot column 3, the pixel falls in cell
      // row 1, cell column 1, and sets 0x10.
      cells[cell].dots |= bits[static_cast<std::size_t>(dx % 2)];
      ++counts[cell][colour];
    }
  }
  for (std::size_t cell = 0; cell < cellCount; ++cell) {
    std::uint32_t most = 0;
    for (std::size_t colour = 0; colour < 16; ++colour) {
      // Going upwards with >= gives a tie to the higher colour. The test for zero keeps an empty
      // cell at the background; without it 0 >= 0 would end at colour 15.
      if (counts[cell][colour] != 0 && counts[cell][colour] >= most) {
        most = counts[cell][colour];
        cells[cell].colour = static_cast<std::uint8_t>(colour);
      }
    }
  }
  return cells;
}

}  // namespace morv

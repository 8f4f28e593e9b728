#pragma once
// The program's own 8 x 14 font for text drawn into pictures: one cell of the 25 x 80 text screen
// is 8 x 14 pixels of the 640 x 350 graphics screen.

#include <array>
#include <cstdint>

#include "display/framebuffer.h"
#include "display/screen.h"

namespace morv {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 14;

// The pixel rows of a glyph, top first; bit 7 of a row is its leftmost pixel.
using GlyphRows = std::array<std::uint8_t, kGlyphHeight>;

// The glyph of a byte of the text screen: printable ASCII (32 to 126) has its letter, digit or
// sign; every other byte shows as a hollow box, so that it is seen to stand there.
const GlyphRows& glyphOf(unsigned char ch);

// Draws the overlay's text into the picture where it hides the picture (overlayHides): each such
// cell becomes its glyph in the cell's foreground colour on the cell's background colour.
void drawOverlayText(Framebuffer& picture, const Screen& overlay);

}  // namespace morv

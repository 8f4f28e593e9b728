/*
 * Decides what a terminal cell shows and in which style. The colour mode, the glyph table and the
 * braille test are worked out first and reach shownCell as a TerminalLooks. shownCell then takes
 * either the text cell or the picture cell, still in palette colours, and cellStyle turns that
 * into terminal colour numbers and attributes for the same mode.
 */
#include "terminal/terminal_cells.h"

#include "display/cp437.h"

namespace morv {
namespace {

// The pattern without dots; the dot bits are added to it, so 0xFF gives the full cell U+28FF.
constexpr wchar_t kBrailleBlank = 0x2800;

TerminalCell textCell(const TerminalLooks& looks, const Cell& cell) {
  // The mask 31 keeps the blink bit (16) along with the sixteen colours; backgrounds under text
  // have only eight.
  return {looks.glyphs[cell.ch], static_cast<std::uint8_t>(cell.foreground & 31),
          static_cast<std::uint8_t>(cell.background & 7)};
}

TerminalCell pictureCell(const TerminalLooks& looks, const DotCell& dots, std::uint8_t background) {
  if (dots.dots == 0) return {L' ', 7, background};
  if (looks.braille)
    return {static_cast<wchar_t>(kBrailleBlank + dots.dots), dots.colour, background};
  // Without braille a cell with any dot is a block of its colour: a blank on that background.
  // Without colours the block is a blank in reverse video (dark on light), or it would not show.
  if (looks.colours == ColourMode::None) return {L' ', 0, 7};
  return {L' ', background, dots.colour};
}

}  // namespace

bool noColourAsked(const char* noColorValue) {
  return noColorValue != nullptr && noColorValue[0] != '\0';
}

ColourMode colourModeOf(int colours, int pairs) {
  // Both conditions must hold: 256 colours with only 64 pairs still give Eight.
  if (colours >= 16 && pairs > 128) return ColourMode::Sixteen;
  if (colours >= 8) return ColourMode::Eight;
  return ColourMode::None;
}

std::array<wchar_t, 256> glyphsFor(bool utf8, int (*columnsOf)(wchar_t)) {
  std::array<wchar_t, 256> glyphs{};
  for (int byte = 0; byte < 256; ++byte) {
    const auto ch = static_cast<unsigned char>(byte);
    // Stays for each byte that no branch below gives a glyph.
    wchar_t glyph = L'?';
    if (byte >= 0x20 && byte < 0x7F) {
      glyph = static_cast<wchar_t>(byte);
    } else if (utf8) {
      const auto candidate = static_cast<wchar_t>(cp437ToUnicode(ch));
      if (columnsOf(candidate) == 1) glyph = candidate;
    } else if (byte == 0) {
      glyph = L' ';
    }
    glyphs[ch] = glyph;
  }
  return glyphs;
}

bool brailleShows(bool utf8, int (*columnsOf)(wchar_t)) {
  // The full pattern is measured on behalf of all the braille patterns.
  return utf8 && columnsOf(static_cast<wchar_t>(kBrailleBlank + 0xFF)) == 1;
}

PictureCells::PictureCells(const Framebuffer& picture)
    : dots(dotCells(picture, Screen::kRows, Screen::kColumns)), background(picture.background()) {}

TerminalCell shownCell(const TerminalLooks& looks, const Screen& text, const PictureCells* picture,
                       int row, int column) {
  if (picture == nullptr || overlayHides(text, row, column)) {
    return textCell(looks, text.cell(row, column));
  }
  // Rows and columns count from 1, the dot cells from 0: row 2, column 3 is index 80 + 2 = 82.
  const auto index = static_cast<std::size_t>((row - 1) * Screen::kColumns + (column - 1));
  return pictureCell(looks, picture->dots[index], picture->background);
}

CellStyle cellStyle(const TerminalCell& cell, ColourMode mode) {
  const int foreground = cell.foreground & 31;
  const int colour = foreground & 15;
  const bool bright = colour >= 8;
  const int background = cell.background & 15;
  CellStyle style;
  style.blink = foreground >= 16;
  switch (mode) {
    case ColourMode::Sixteen:
      // Only the low three bits go through the table, and brightness is added after: palette 12 is
      // 4 + 8, which becomes 1 + 8 = 9.
      style.foreground = static_cast<short>(kTerminalColour[colour & 7] + (bright ? 8 : 0));
      style.background = static_cast<short>(kTerminalColour[background & 7] + (background & 8));
      break;
    case ColourMode::Eight:
      style.foreground = kTerminalColour[colour & 7];
      style.background = kTerminalColour[background & 7];
      style.bold = bright;
      break;
    case ColourMode::None:
      style.bold = bright;
      // Colour 8 counts as dark here too, so on a field that is not black it is both bold and
      // reversed. The 0 on 7 that pictureCell gives for a block without colours is reversed by
      // this test.
      style.reverse = background != 0 && (colour & 7) == 0;
      break;
  }
  return style;
}

}  // namespace morv

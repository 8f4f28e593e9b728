#pragma once
// What each cell of the real terminal shows, decided apart from the library that draws it: the
// glyph a screen byte is drawn as, the picture's dots or blocks where the overlay leaves it in
// sight, and the colours and attributes a cell takes on a terminal of 16, 8 or no colours. The
// terminal finds out what it can show and passes that in; nothing here reads the environment or
// draws.

#include <array>
#include <cstdint>
#include <vector>

#include "display/braille_cells.h"
#include "display/framebuffer.h"
#include "display/screen.h"

namespace morv {

enum class ColourMode {
  None,     // attributes only
  Eight,    // the eight dark colours, bright text in bold
  Sixteen,  // all sixteen
};

// What the terminal can show, found once when it opens.
struct TerminalLooks {
  ColourMode colours = ColourMode::None;
  std::array<wchar_t, 256> glyphs{};  // the glyph of each screen byte (glyphsFor)
  bool braille = false;               // the picture in braille dots; else in whole cells of colour
};

// Whether the user asked for no colours: the value of NO_COLOR is set and not empty.
bool noColourAsked(const char* noColorValue);

// The mode of a terminal whose colours have been started, by its numbers of colours and of colour
// pairs. Sixteen needs a pair for each of the text's 16 foregrounds on its 8 backgrounds besides
// pair 0, the terminal's own: more than 128.
ColourMode colourModeOf(int colours, int pairs);

// The glyph each screen byte is drawn as: printable ASCII as itself; in a UTF-8 character set
// every other byte as its code page 437 glyph where that takes one column (columnsOf, as wcwidth
// measures) and as "?" where it does not, since a wider one would shift the rest of the row; in
// any other character set "?", byte 0 a blank.
std::array<wchar_t, 256> glyphsFor(bool utf8, int (*columnsOf)(wchar_t));

// Whether the picture can be drawn in braille patterns: in a UTF-8 character set where they take
// one column.
bool brailleShows(bool utf8, int (*columnsOf)(wchar_t));

// A picture ready for the terminal: its dot cells at the model's 25 x 80, row by row, and the
// background they lie on.
struct PictureCells {
  explicit PictureCells(const Framebuffer& picture);
  std::vector<DotCell> dots;
  std::uint8_t background = 0;
};

// What one terminal cell shows: a glyph in a text palette colour (16-31 blinking) on a background
// of the palette (0-7 under text, up to 15 in the picture).
struct TerminalCell {
  wchar_t glyph = L' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool operator==(const TerminalCell&) const = default;
};

// What the terminal cell at a row and column of the model (from 1) shows: the text screen's cell,
// or, over a picture, the picture's cell wherever the text does not hide it (overlayHides).
TerminalCell shownCell(const TerminalLooks& looks, const Screen& text, const PictureCells* picture,
                       int row, int column);

// The terminal's colour numbers of the palette's colours 0-7: the palette has blue before red,
// the terminal red before blue.
inline constexpr std::array<short, 8> kTerminalColour = {0, 4, 2, 6, 1, 5, 3, 7};

// How a terminal cell is drawn, in the terminal's colour numbers and attributes.
struct CellStyle {
  short foreground = -1;  // -1, as the background, when the terminal is used without colours
  short background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const CellStyle&) const = default;
};

// The style of a cell: foregrounds 16-31 blink. With sixteen colours a bright colour is the
// terminal's own (8-15); with eight, bright text is its dark colour in bold and a bright
// background its dark colour. Without colours bright text is bold, and dark text on a field that
// is not black is reverse video, as the monochrome screen showed it.
CellStyle cellStyle(const TerminalCell& cell, ColourMode mode);

}  // namespace morv

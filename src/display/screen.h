#pragma once
// The 25 x 80 text screen as a model: cells of a byte and two colour indexes, the cursor, the
// scroll area of rows 1 to 24 with row 25 kept, line ends, the fit rule and the print zones. Every
// placement rule of the program lives here; renderers only read cells.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace morv {

struct Cell {
  unsigned char ch = ' ';
  std::uint8_t foreground = 7;  // 0-15, 16-31 for the same colours blinking
  std::uint8_t background = 0;  // 0-7
  bool operator==(const Cell&) const = default;
};

enum class Ending { LineEnd, None, Zone };

class Screen final {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kScrollRows = 24;  // rows 1-24 scroll; row 25 never does
  static constexpr int kZoneWidth = 14;

  Screen();
  Screen(const Screen&) = default;
  Screen& operator=(const Screen&) = default;

  // All cells blank in the current colours; cursor to row 1, column 1.
  void clear();
  // Cursor to (row, column), both counted from 1 and clamped to the screen.
  void moveCursor(int row, int column);
  void setColours(int foreground, int background);

  // Prints one item under the fit rule (a line end first when it does not fit in the columns left
  // and the cursor is not at column 1), then applies the ending.
  void printItem(std::string_view text, Ending ending);
  // Writes characters at the cursor without the fit rule; text longer than the row continues on
  // the next row by the line-end rule. Used by the line editor's echo.
  void write(std::string_view text);
  // Column 1 of the next row; on rows 24 and 25 rows 1-24 scroll up and the cursor is on row 24.
  void lineEnd();
  // Moves to the start of the next print zone, or makes a line end when the zone would not fit.
  void nextZone();

  int row() const { return row_; }
  // 1 to 80, or 81 after a character was written in column 80 (the wrap happens when the next
  // character or line end comes).
  int column() const { return column_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }

  const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
  // The 80 characters of a row.
  std::string rowText(int row) const;
  // All 25 rows with trailing blanks removed, each followed by '\n': handy in test failures.
  std::string toString() const;
  // Changes on every change of a cell or the cursor, so a renderer can skip an unchanged screen.
  std::uint64_t version() const { return version_; }
  // Counts scrolls, so that a caller can follow a row it printed on as the screen moves.
  std::uint64_t scrollCount() const { return scrolls_; }

 private:
  static int index(int row, int column) { return (row - 1) * kColumns + (column - 1); }
  void scrollUp();
  Cell blank() const;

  std::array<Cell, kRows * kColumns> cells_{};
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  std::uint64_t version_ = 0;
  std::uint64_t scrolls_ = 0;
};

}  // namespace morv

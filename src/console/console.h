#pragma once
// The dialogue operations every screen of the program uses, over the screen model: printing with
// the fit rule and the three endings, the key wait and the answer loops, typed entries with
// "Redo from start", the directory listing under its guard, tones.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "display/framebuffer.h"
#include "display/key_text.h"
#include "display/screen.h"

namespace morv {

class Terminal;
class Drives;

// Which error screen a failure leads to. Unarmed until the first directory listing; while a
// listing runs its own failures print "No Files Found"; after it, however it ended, the general
// error screen.
enum class ErrorGuard { Unarmed, ListingGuard, GeneralErrorScreen };

// The screen model and the keyboard of one terminal, reached only through these operations: the
// dialogues never talk to the terminal themselves. Throws what the terminal throws to stop the
// program (TerminalStop) from every operation that waits for or polls a key.
class Console final {
 public:
  explicit Console(Terminal& terminal);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void ClearScreen();
  void MoveCursor(int row, int column);
  // Colour numbers arrive as doubles from the colour scheme and are rounded to integers.
  void SetColours(double foreground, double background);
  void PrintText(std::string_view text, Ending ending = Ending::LineEnd);
  // NumberText of the value followed by one blank, as one item.
  void PrintNumber(double value, Ending ending = Ending::LineEnd);

  // Waits for a key; letters a-z become A-Z. The result is also kept as keyText().
  const KeyText& WaitKey();
  // Repeats WaitKey until the key is one of `keys`.
  const KeyText& AskChoice(std::initializer_list<std::string_view> keys);
  // Repeats WaitKey until the key lies strictly between `lower` and `upper` in text order.
  const KeyText& AskChoiceBetween(std::string_view lower, std::string_view upper);
  // Typed entries: the prompt and "? ", a line read with the line editor, re-asked after
  // "Redo from start" (and "Overflow") when it does not parse.
  double AskNumber(std::string_view prompt);
  std::string AskText(std::string_view prompt);
  // The prompt without "? ", then the whole line as typed.
  std::string AskLine(std::string_view prompt);
  // `width` blanks at (row, column) without a line end; the cursor goes back to the cell.
  void ClearField(int row, int column, int width);
  void Beep(double frequencyHz, double ticks);
  // The console bell.
  void Bell();
  // The listing of the current directory of the drive `driveText` ("A:") on `drives`, guarded:
  // a drive that cannot be read (a Failure) or an empty directory shows "No Files Found". Any
  // other exception from the listing propagates; on every way out the guard is left at
  // GeneralErrorScreen.
  void ShowDirectoryListing(Drives& drives, std::string_view driveText);

  // The non-waiting key check of loops that run until a key is pressed: takes a waiting key and
  // discards it. Called once per generator step, so nearly every call ends at once: the checks
  // the terminal said it would answer with no key (Terminal::quietChecks) are made here without
  // a call.
  bool TakeWaitingKey() {
    if (QuietKeyCheck()) [[likely]]
      return false;
    return pollWaitingKey();
  }
  // The part of TakeWaitingKey that makes no call, for step loops that keep calls out of their
  // steps (a call in a step loop makes the compiler keep the generator in memory): true when
  // this check is made, finding no key, without the terminal; false when it needs the terminal,
  // and the loop then makes it with a TakeWaitingKey before anything else.
  bool QuietKeyCheck() {
    if (quietChecks_ == 0) return false;
    --quietChecks_;
    return true;
  }

  // The graphics screen: 640 x 350 pixels in 16 colours with the text screen as its overlay.
  // Entering it starts a blank picture (colour 0, the pixel grid as its window) and leaving it goes
  // back to the text screen; both clear the text screen, as a change of display mode does. While
  // it is on, every key wait and key check shows the picture with the text on top.
  void EnterGraphicsMode();
  void LeaveGraphicsMode();
  // Logical coordinates: x1 at the left edge, x2 at the right, y1 at the bottom, y2 at the top
  // (Framebuffer::setWindow, which throws std::invalid_argument for a window of no width).
  void SetWindow(float x1, float y1, float x2, float y2);
  // Every pixel in the current background colour.
  void ClearGraphics();
  // A point and a straight line in the current foreground colour.
  void PlotPoint(float x, float y) { picture_.plot(x, y, screen_.foreground()); }
  void DrawLine(float xa, float ya, float xb, float yb) {
    picture_.line(xa, ya, xb, yb, screen_.foreground());
  }
  bool graphicsMode() const { return graphicsMode_; }
  // The picture as it stands, for tests.
  const Framebuffer& picture() const { return picture_; }

  const KeyText& keyText() const { return keyText_; }
  ErrorGuard errorGuard() const { return guard_; }
  // The screen as it stands, for a last look once the terminal is closed and for tests.
  const Screen& screen() const { return screen_; }

 private:
  std::string readEntryLine();
  bool pollWaitingKey();

  Terminal& terminal_;
  Screen screen_;
  KeyText keyText_;
  ErrorGuard guard_ = ErrorGuard::Unarmed;
  Framebuffer picture_;
  bool graphicsMode_ = false;
  // The checks the terminal handed out (Terminal::quietChecks) and not yet made.
  std::uint64_t quietChecks_ = 0;
};

}  // namespace morv

#pragma once
// The real terminal: renders the screen model and the graphics screen with ncurses, reads keys,
// rings the bell. One per process, because the terminal and the signal handlers that restore it
// are process-wide.

#include <memory>
#include <optional>

#include "terminal/poll_pacer.h"
#include "terminal/terminal.h"

namespace morv {

class NcursesTerminal final : public Terminal {
 public:
  enum class Sound { Bell, Silent };

  // Takes over the terminal on standard input and output. Throws std::runtime_error with a
  // message for the user when they are not a terminal or the terminal type is unknown, and
  // std::logic_error when another NcursesTerminal is open in the process.
  explicit NcursesTerminal(Sound sound = Sound::Bell);
  ~NcursesTerminal() override;

  // Cheap on nearly every call: only every so many calls it reads the clock, and only after about
  // 10 ms it reads the keyboard, and after about 16 ms it draws a changed screen (PollPacer).
  // Throws TerminalStop when a signal asked the program to end or the terminal went away.
  std::optional<KeyText> pollKey(const Screen& screen) override;
  // The checks the pacer would skip before its next look (Terminal::quietChecks); the pollKey
  // after them looks at once. 0 after a pollKey the pacer skipped.
  std::uint64_t quietChecks() override;
  // Draws the screen, shows the cursor and waits; throws TerminalStop as pollKey does.
  KeyText waitKey(const Screen& screen) override;
  // As the two above, with the picture in braille dots (2 x 4 to a cell) where the character set
  // is UTF-8, else in whole cells of colour; the overlay's text on top and no cursor.
  std::optional<KeyText> pollKey(const Framebuffer& picture, const Screen& overlay) override;
  KeyText waitKey(const Framebuffer& picture, const Screen& overlay) override;
  // Short progress tones (500 Hz and up, under one tick) are not sounded; refusal tones and long
  // tones ring the terminal bell.
  void tone(double frequencyHz, double ticks) override;
  void bell() override;

  // Gives the terminal back as it was found and puts the signal handlers back. Idempotent; the
  // destructor calls it. Afterwards pollKey finds no key and waitKey throws TerminalStop{0}.
  void close() noexcept;

 private:
  class Impl;
  struct View;
  std::optional<KeyText> pollSlowly(const View& view);
  KeyText waitFor(const View& view);

  std::unique_ptr<Impl> impl_;
  PollPacer pacer_;  // made after the terminal is open: its first look may read keys and draw
  bool justLooked_ = false;  // the last pollKey looked, so quietChecks may hand out checks
  bool lookNext_ = false;    // they were handed out (the pacer did not count them down)
};

}  // namespace morv

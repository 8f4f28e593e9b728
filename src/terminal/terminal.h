#pragma once
// The terminal the program runs in: shows the screen model, delivers key presses, sounds tones.
// The program never talks to a real terminal except through this interface.

#include <cstdint>
#include <optional>

#include "display/framebuffer.h"
#include "display/key_text.h"
#include "display/screen.h"

namespace morv {

class Terminal {
 public:
  Terminal() = default;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  virtual ~Terminal() = default;

  // Takes a key press that is already waiting, without waiting for one; nullopt when none is.
  // May show the screen when it changed, at a bounded rate. Called once per iteration by loops
  // that run until a key is pressed, so it must cost no system call on most calls.
  virtual std::optional<KeyText> pollKey(const Screen& screen) = 0;

  // Quiet checks: a loop that checks for a key once per step would spend its time in pollKey,
  // although a terminal looks at the keyboard and the clock only now and then. So, right after a
  // pollKey (of either form) that found no key, and only then, the caller may ask how many of
  // the checks that follow the terminal would answer with no key without looking at anything (no
  // key read, no clock, no drawing). Those checks count as made, each finding no key: the caller
  // answers them itself and calls pollKey again only after the last of them. At a key wait, or
  // a change between the text and the graphics screen, it drops the ones not yet made; the
  // terminal must then look at the first check that reaches it, whatever it handed out. The
  // default, 0, has every check reach pollKey.
  virtual std::uint64_t quietChecks() { return 0; }

  // Shows the screen as it is now and waits for the next key press.
  virtual KeyText waitKey(const Screen& screen) = 0;

  // The graphics screen: as the two above, showing the picture with the overlay's text on top
  // (where overlayHides says so). The text screen comes back with the next call of the forms
  // above.
  virtual std::optional<KeyText> pollKey(const Framebuffer& picture, const Screen& overlay) = 0;
  virtual KeyText waitKey(const Framebuffer& picture, const Screen& overlay) = 0;

  // A tone of the given frequency lasting the given number of clock ticks (18.2 a second).
  virtual void tone(double frequencyHz, double ticks) = 0;

  // The console bell.
  virtual void bell() = 0;
};

// Thrown by a terminal when the program must stop at once: a signal asked it to end (Ctrl-C,
// SIGTERM, SIGHUP) or the terminal went away. It is not one of the program's failures: main
// restores the terminal and ends the way the signal asks.
struct TerminalStop {
  int signal = 0;  // the signal to re-raise after restoring the terminal; 0 when the input closed
};

}  // namespace morv

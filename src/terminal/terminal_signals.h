#pragma once
// The signals that must not leave the terminal in a state the user's shell cannot use: every one
// whose default ends the program (host/ending_signals.h). A request to end (Ctrl-C, SIGTERM,
// SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1...) only sets a flag that the terminal looks at on its next
// key check; a fault (SIGSEGV, SIGBUS, SIGABRT...), or a second request to end before the first
// was seen, gives the terminal back on the spot, removes the temporary files and ends by that
// signal. SIGXFSZ is ignored while the handlers are in place, so that a save beyond the limit on
// file sizes fails like any other.
// Suspending (Ctrl-Z) and resizing are handled by the drawing library, which installs its own
// handlers for them; their previous handlers are put back with ours.

#include <cstddef>
#include <string_view>

namespace morv {

class TerminalSignals final {
 public:
  // The most bytes of a reset sequence kept for the crash handler; a longer one is cut.
  static constexpr std::size_t kMaxResetSequence = 256;

  // Clears the stop flag, saves the terminal modes of `fd` (when it is a terminal) so that a crash
  // can put them back, and installs the handlers. Signals to end that were ignored from the start
  // (nohup, a background job) stay ignored. Throws std::logic_error when handlers are installed
  // already: they are process-wide, so one object at a time may own them.
  explicit TerminalSignals(int fd);
  // Puts every handler back as it was found.
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // The bytes a crash handler writes to `fd` after restoring the saved modes (attributes off,
  // cursor shown, out of the alternate screen...). Until it is given, a crash only restores the
  // modes. Not to be called from a signal handler.
  void setResetSequence(std::string_view sequence) noexcept;
  // From now on a crash writes no reset sequence (the terminal was given back already).
  void clearResetSequence() noexcept;

  // The signal that asked the program to end, or 0 when none did.
  int stopRequested() const noexcept;
  // Throws TerminalStop{signal} when a signal asked the program to end.
  void throwIfStopRequested() const;
};

}  // namespace morv

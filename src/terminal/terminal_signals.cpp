#include "terminal/terminal_signals.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include "files/temporary_names.h"
#include "host/ending_signals.h"
#include "terminal/terminal.h"

namespace morv {
namespace {

// --- Process-wide state: the signal handlers can reach nothing else. ---

// The signals are those of host/ending_signals.h: a request to end sets the stop flag, a fault
// ends the program at once. The drawing library installs its own handlers for these (suspend and
// resume, resize); they are put back with ours.
constexpr std::array kLibrarySignals = {SIGTSTP, SIGWINCH};

volatile std::sig_atomic_t gStopSignal = 0;

// What a crash handler needs to give the terminal back: all of it prepared before the handlers are
// installed, because a handler may call nothing that allocates or takes a lock.
struct EmergencyReset {
  int fd = STDOUT_FILENO;
  termios saved{};
  bool haveSaved = false;
  std::array<char, TerminalSignals::kMaxResetSequence> sequence{};
  // Set only once the sequence is whole: the handlers are in place before the drawing library can
  // tell what the sequence is, and a lock-free atomic is what a handler may read safely.
  std::atomic<std::size_t> length = 0;
};
static_assert(std::atomic<std::size_t>::is_always_lock_free);
EmergencyReset gReset;

// What each signal the terminal takes had before, by its number, and the stack a stack overflow
// still reaches the crash handler on. Both are made when the terminal first takes the signals and
// kept for the rest of the process (the alternate stack stays given to the system): left out of
// the program's zeroed data, they cost the batch tool's short runs nothing at their start.
struct sigaction* gPreviousActions = nullptr;
constexpr std::size_t kAlternateStackSize = 64 * 1024;
char* gAlternateStack = nullptr;
bool gInstalled = false;

void restoreInEmergency() noexcept {
  if (gReset.haveSaved) tcsetattr(gReset.fd, TCSANOW, &gReset.saved);
  const std::size_t length = gReset.length.load(std::memory_order_acquire);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t written = write(gReset.fd, gReset.sequence.data() + done, length - done);
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
}

void onCrash(int signal) {
  restoreInEmergency();
  removeTemporaryNames();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void onStopRequest(int signal) {
  // A second request means the program did not come to a key check in time: end now.
  if (gStopSignal != 0) {
    onCrash(signal);
    return;
  }
  gStopSignal = signal;
}

void installHandler(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// Calls `f` with every signal the terminal takes over, ending signals and library signals alike.
template <typename F>
void forEachTakenSignal(F&& f) {
  forEachEndRequest(f);
  for (const int signal : kFaultSignals) f(signal);
  f(kFileSizeSignal);
  for (const int signal : kLibrarySignals) f(signal);
}

void installHandlers() {
  // Made before any handler is changed: a failure here leaves the handlers as they were.
  if (gPreviousActions == nullptr) gPreviousActions = new struct sigaction[NSIG]();
  if (gAlternateStack == nullptr) gAlternateStack = new char[kAlternateStackSize];
  forEachTakenSignal([](int signal) {
    sigaction(signal, nullptr, &gPreviousActions[static_cast<std::size_t>(signal)]);
  });
  // SA_RESTART keeps the drawing library's reads and writes whole; poll() is interrupted all the
  // same, which is what ends a key wait promptly.
  forEachEndRequest([](int signal) {
    // A signal ignored from the start (nohup, a background job) stays ignored.
    if (gPreviousActions[static_cast<std::size_t>(signal)].sa_handler == SIG_IGN) return;
    installHandler(signal, onStopRequest, SA_RESTART);
  });
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t alternate{};
    alternate.ss_sp = gAlternateStack;
    alternate.ss_size = kAlternateStackSize;
    sigaltstack(&alternate, nullptr);
  }
  for (const int signal : kFaultSignals) {
    installHandler(signal, onCrash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK);
  }
  // A save beyond the limit on file sizes fails with "File too large", on its error screen.
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  sigaction(kFileSizeSignal, &ignored, nullptr);
}

void restoreHandlers() {
  forEachTakenSignal([](int signal) {
    sigaction(signal, &gPreviousActions[static_cast<std::size_t>(signal)], nullptr);
  });
}

}  // namespace

TerminalSignals::TerminalSignals(int fd) {
  if (gInstalled) throw std::logic_error("the terminal's signal handlers are installed already");
  gStopSignal = 0;
  gReset.length.store(0, std::memory_order_relaxed);
  gReset.fd = fd;
  gReset.haveSaved = tcgetattr(fd, &gReset.saved) == 0;
  installHandlers();
  gInstalled = true;
}

TerminalSignals::~TerminalSignals() {
  restoreHandlers();
  gReset.length.store(0, std::memory_order_relaxed);
  gInstalled = false;
}

void TerminalSignals::setResetSequence(std::string_view sequence) noexcept {
  // Withdrawn first, so that a crash in between writes no half-changed sequence.
  gReset.length.store(0, std::memory_order_release);
  const std::size_t length = std::min(sequence.size(), gReset.sequence.size());
  std::memcpy(gReset.sequence.data(), sequence.data(), length);
  gReset.length.store(length, std::memory_order_release);
}

void TerminalSignals::clearResetSequence() noexcept {
  gReset.length.store(0, std::memory_order_release);
}

int TerminalSignals::stopRequested() const noexcept { return gStopSignal; }

void TerminalSignals::throwIfStopRequested() const {
  const int signal = gStopSignal;
  if (signal != 0) throw TerminalStop{signal};
}

}  // namespace morv

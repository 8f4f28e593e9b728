#pragma once
// The signals whose default action ends the process, listed once for both sets of handlers that
// take them: the batch tool's (files/temporary_names.h), which remove the hidden temporary files,
// and the interactive program's terminal (terminal/terminal_signals.h), which gives the terminal
// back as well. Whichever handler runs, the program still ends by the signal that came, so that
// its exit status stays 128 + the signal. SIGKILL and SIGSTOP cannot be caught.

#include <array>
#include <csignal>

namespace morv {

// Requests to end the program from outside: a key, the session, kill(1), a timer, a limit on CPU
// time. The fixed ones; forEachEndRequest adds the real-time signals.
inline constexpr std::array kEndRequestSignals = {
    SIGINT,    SIGTERM, SIGHUP,    SIGQUIT, SIGPIPE, SIGALRM,
    SIGUSR1,   SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// The program's own faults, abort() among them: handled too, since a crash half-way through a run
// would otherwise leave its temporary files.
inline constexpr std::array kFaultSignals = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                             SIGABRT, SIGTRAP, SIGSYS};

// Raised by a write beyond the limit on file sizes (`ulimit -f`), and ended the program without a
// word. It is ignored instead: the write then fails with EFBIG, which the writer reports ("File too
// large") and cleans up after like any failed write.
inline constexpr int kFileSizeSignal = SIGXFSZ;

// Calls `f` with every request to end: the fixed ones and the real-time signals, whose numbers the
// C library settles only at run time (it keeps the first few for itself).
template <typename F>
void forEachEndRequest(F&& f) {
  for (const int signal : kEndRequestSignals) f(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) f(signal);
}

// Every ending signal, requests and faults: what a handler blocks while it runs, so that another
// cannot end the program half-way through its cleanup.
inline sigset_t endingSignalSet() noexcept {
  sigset_t set;
  sigemptyset(&set);
  forEachEndRequest([&](int signal) { sigaddset(&set, signal); });
  for (const int signal : kFaultSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace morv

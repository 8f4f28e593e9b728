/*
 * Checks how an object takes over the process's signal handlers and gives them back. A first
 * request to end is only recorded, and throwIfStopRequested() later turns it into a TerminalStop;
 * a crash, or a second request before that, writes the reset sequence and ends the process by the
 * signal itself. Handlers belong to the whole process, so the tests put back what they change, and
 * the cases that end the process run in a child of their own.
 */
#include "terminal/terminal_signals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <stdexcept>
#include <vector>

#include "terminal/terminal.h"

namespace morv {
namespace {

// Every signal the terminal takes over: those that end the program, SIGXFSZ, and the drawing
// library's.
const std::vector<int> kSignals = {
    SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,  SIGALRM,  SIGUSR1, SIGUSR2, SIGVTALRM,
    SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGRTMIN, SIGRTMAX, SIGSEGV, SIGBUS,  SIGFPE,
    SIGILL,  SIGABRT, SIGTRAP, SIGSYS,  SIGXFSZ,  SIGTSTP,  SIGWINCH};

using Handler = void (*)(int);

// A null new action makes sigaction() report the current handler without changing it.
Handler handlerOf(int signal) {
  struct sigaction action {};
  sigaction(signal, nullptr, &action);
  return action.sa_handler;
}

// This is the type that the language lets a signal handler write.
volatile std::sig_atomic_t gSeen = 0;
void noteSignal(int signal) { gSeen = signal; }

TEST(TerminalSignals, ARequestToEndIsHeldUntilTheNextKeyCheck) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                           SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGRTMIN, SIGRTMAX}) {
    // A new owner for each signal starts without a request. raise() returns only after the handler
    // has run, so the request can be checked at once.
    TerminalSignals signals(STDERR_FILENO);
    EXPECT_EQ(signals.stopRequested(), 0);
    EXPECT_NO_THROW(signals.throwIfStopRequested());
    std::raise(signal);
    EXPECT_EQ(signals.stopRequested(), signal);
    try {
      signals.throwIfStopRequested();
      ADD_FAILURE() << "no TerminalStop for signal " << signal;
    } catch (const TerminalStop& stop) {
      EXPECT_EQ(stop.signal, signal);
    }
  }
}

TEST(TerminalSignals, EveryHandlerIsPutBackAndOnlyOneOwnerAtATime) {
  std::vector<Handler> before(kSignals.size());
  for (std::size_t i = 0; i < kSignals.size(); ++i) before[i] = handlerOf(kSignals[i]);
  // A handler of the test's own shows that the earlier one is put back, not merely the default;
  // the later raise() would otherwise end the test program.
  std::signal(SIGTERM, noteSignal);
  {
    TerminalSignals signals(STDERR_FILENO);
    EXPECT_NE(handlerOf(SIGTERM), noteSignal);
    // The refused second owner must leave the first one's takeover intact, so that noteSignal is
    // still put back when the block ends.
    EXPECT_THROW(TerminalSignals second(STDERR_FILENO), std::logic_error);
  }
  EXPECT_EQ(handlerOf(SIGTERM), noteSignal);
  gSeen = 0;
  std::raise(SIGTERM);
  EXPECT_EQ(gSeen, SIGTERM);
  // Index 1 is SIGTERM's place in kSignals, so the order of that list matters here.
  std::signal(SIGTERM, before[1]);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    EXPECT_EQ(handlerOf(kSignals[i]), before[i]) << "signal " << kSignals[i];
  }
  // A new owner clears the request the last one saw.
  TerminalSignals again(STDERR_FILENO);
  EXPECT_EQ(again.stopRequested(), 0);
}

// A program may be started with SIGHUP ignored, as nohup does; taking it over would make a hangup
// end the program after all.
TEST(TerminalSignals, ASignalIgnoredFromTheStartStaysIgnored) {
  const Handler before = handlerOf(SIGHUP);
  std::signal(SIGHUP, SIG_IGN);
  {
    TerminalSignals signals(STDERR_FILENO);
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    std::raise(SIGHUP);
    EXPECT_EQ(signals.stopRequested(), 0);
  }
  EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
  std::signal(SIGHUP, before);
}

// The reset sequence goes to standard error here, where a death test can read it.
using TerminalSignalsDeathTest = ::testing::Test;

// The child must die by the very signal raised, not by an ordinary exit, so that whoever started
// the program sees the true cause. The brackets are escaped because the expected output is a
// regular expression.
TEST_F(TerminalSignalsDeathTest, ACrashGivesTheTerminalBackAndEndsByItsSignal) {
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
    EXPECT_EXIT(
        {
          TerminalSignals signals(STDERR_FILENO);
          signals.setResetSequence("[terminal given back]");
          std::raise(signal);
        },
        ::testing::KilledBySignal(signal), "\\[terminal given back\\]")
        << "signal " << signal;
  }
}

// Beyond the limit on file sizes a save fails, on its error screen, instead of ending the program.
TEST_F(TerminalSignalsDeathTest, TheFileSizeSignalIsIgnored) {
  EXPECT_EXIT(
      {
        TerminalSignals signals(STDERR_FILENO);
        std::raise(SIGXFSZ);
        ::_exit(signals.stopRequested() == 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// The first SIGTERM is only held; the second finds it still pending and does not wait for a key
// check that may never come.
TEST_F(TerminalSignalsDeathTest, ASecondRequestBeforeAKeyCheckEndsAtOnce) {
  EXPECT_EXIT(
      {
        TerminalSignals signals(STDERR_FILENO);
        signals.setResetSequence("[terminal given back]");
        std::raise(SIGTERM);
        std::raise(SIGTERM);
      },
      ::testing::KilledBySignal(SIGTERM), "\\[terminal given back\\]");
}

// The child still dies by the signal, but a matcher is needed to state that the sequence is absent
// from its output.
TEST_F(TerminalSignalsDeathTest, ACrashAfterTheSequenceWasWithdrawnWritesNone) {
  EXPECT_EXIT(
      {
        TerminalSignals signals(STDERR_FILENO);
        signals.setResetSequence("[terminal given back]");
        signals.clearResetSequence();
        std::raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), ::testing::Not(::testing::HasSubstr("given back")));
}

}  // namespace
}  // namespace morv

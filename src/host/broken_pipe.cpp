/*
 * Holds SIGPIPE blocked from constructor to destructor, which must run on the same thread because
 * the mask is per thread.
 */
#include "host/broken_pipe.h"

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace morv {

namespace {

sigset_t brokenPipeSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

}  // namespace

BrokenPipeHeld::BrokenPipeHeld() {
  const sigset_t set = brokenPipeSet();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &set, &before);
  wasBlocked_ = sigismember(&before, SIGPIPE) == 1;
}

BrokenPipeHeld::~BrokenPipeHeld() {
  // SIGPIPE was blocked beforehand, so a pending one is left to the caller.
  if (wasBlocked_) return;
  const sigset_t set = brokenPipeSet();
  const int savedErrno = errno;
  const timespec now{};
  // The zero timeout only polls, failing with EAGAIN once none is pending; unblocking before this
  // would deliver the signal.
  while (sigtimedwait(&set, nullptr, &now) == SIGPIPE) {
  }
  errno = savedErrno;
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace morv

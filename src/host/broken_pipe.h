#pragma once
// A write to a pipe whose reader has gone, taken as the end of a stream rather than the end of the
// program: for output that the reader may stop taking at any time (a test battery with all it
// needs, `head -c`), where that is how the run is meant to end.

namespace morv {

// While it lives, SIGPIPE is blocked in this thread, so that such a write fails with EPIPE and the
// caller can end as it sees fit. When it ends, a SIGPIPE that came meanwhile is taken (the write's,
// or one sent to the process), so that it never ends the program later, and the thread's signal
// mask is given back.
class BrokenPipeHeld final {
 public:
  BrokenPipeHeld();
  ~BrokenPipeHeld();
  BrokenPipeHeld(const BrokenPipeHeld&) = delete;
  BrokenPipeHeld& operator=(const BrokenPipeHeld&) = delete;

 private:
  bool wasBlocked_ = false;
};

}  // namespace morv

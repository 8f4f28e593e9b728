#pragma once
// The progress line of a many-file run on a terminal.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <mutex>

namespace morv {

// How many of the files are done, as one line on a terminal drawn over itself; nothing when there
// is no terminal. Safe to call from many threads at once; a thread never waits for another to
// draw.
class ProgressLine final {
 public:
  // `terminal` is the stream to draw on, or null for none.
  ProgressLine(std::ostream* terminal, std::size_t total);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // One more file is done. Draws at most ten times a second, and the first file at once.
  void fileDone();
  // Wipes the line, so that what follows starts on a clean line.
  void clear();

 private:
  void draw();

  std::ostream* terminal_;
  std::size_t total_;
  std::atomic<std::size_t> done_{0};
  std::mutex drawing_;
  std::chrono::steady_clock::time_point lastDrawn_{};
  std::size_t drawnWidth_ = 0;
};

}  // namespace morv

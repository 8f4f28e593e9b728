#pragma once
// The progress line of a many-file run on a terminal.

#include <atomic>
#include <cstddef>
#include <mutex>

#include "batch/step_progress.h"

namespace morv {

// How many of the files are done, as one line on a terminal drawn over itself ("[####....] 12 of
// 300 files", drawn as every progress line is: StepProgress); nothing when there is no terminal.
// Safe to call from many threads at once; a thread never waits for another to draw.
class ProgressLine final {
 public:
  // `terminal` is the stream to draw on, or null for none.
  ProgressLine(TextOutput* terminal, std::size_t total);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // One more file is done. Draws at most ten times a second, the first file at once and the last
  // always.
  void fileDone();
  // Wipes the line, so that what follows starts on a clean line.
  void clear();

 private:
  bool drawn_;  // whether there is a terminal to draw on
  std::size_t total_;
  std::atomic<std::size_t> done_{0};
  std::mutex drawing_;
  StepProgress line_;  // drawn with drawing_ held
};

}  // namespace morv

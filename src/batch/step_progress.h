#pragma once
// The progress of a long run of steps (the cycle search of analyze and keygen) as one line on a
// terminal drawn over itself: a bar, the steps taken of how many, and the steps per second.

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "generator/cycle_search.h"

namespace morv {

class StepProgress final : public CycleSearchObserver {
 public:
  // `terminal` is the stream to draw on, or null for none.
  explicit StepProgress(std::ostream* terminal) : terminal_(terminal) {}
  ~StepProgress() override { clear(); }

  // Draws at most ten times a second, and the end of a stage always.
  void progress(CycleStage stage, std::uint64_t done, std::uint64_t total) override;
  // Wipes the line, so that what follows starts on a clean line.
  void clear();

 private:
  std::ostream* terminal_;
  CycleStage stage_ = CycleStage::Period;
  bool started_ = false;
  std::chrono::steady_clock::time_point stageStart_{};
  std::uint64_t stageStartDone_ = 0;
  std::chrono::steady_clock::time_point lastDrawn_{};
  std::size_t drawnWidth_ = 0;
};

// Steps per second as the progress line shows them: "85.3 million", "912,000".
std::string stepRateText(double stepsPerSecond);

}  // namespace morv

#pragma once
// The progress of a long run (the cycle search of analyze and keygen, the iterations of check,
// the values of plot, the files of a many-file run) as one line on a terminal drawn over itself:
// a label, a bar, the steps taken of how many, and the steps per second. The one drawing of every
// progress line of the batch tool: the many-file run's (batch/many_files.h) draws through it.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text_channel.h"
#include "generator/cycle_search.h"

namespace morv {

// Whether the line shows the steps a second: a count of files a second, to the thousand as the
// rate is shown, would say nothing.
enum class RateShown { Yes, No };

class StepProgress final : public CycleSearchObserver {
 public:
  // `terminal` is the channel to draw on, or null for none; `unit` is what the steps are called
  // on the line ("steps", "iterations").
  explicit StepProgress(TextOutput* terminal, std::string_view unit = "steps",
                        RateShown rate = RateShown::Yes)
      : terminal_(terminal), unit_(unit), rateShown_(rate == RateShown::Yes) {}
  ~StepProgress() override { clear(); }

  // The cycle search's stages, as "stream" and "tail".
  void progress(CycleStage stage, std::uint64_t done, std::uint64_t total) override;
  // `done` of `total` steps of the stage named `label` (none when empty) are taken. Draws the
  // first report of a stage at once, then at most ten times a second, and the end always.
  void show(std::string_view label, std::uint64_t done, std::uint64_t total);
  // Wipes the line, so that what follows starts on a clean line.
  void clear();

 private:
  TextOutput* terminal_;
  std::string unit_;
  bool rateShown_;
  std::string label_;
  bool started_ = false;
  std::chrono::steady_clock::time_point stageStart_{};
  std::uint64_t stageStartDone_ = 0;
  std::chrono::steady_clock::time_point lastDrawn_{};
  std::size_t drawnWidth_ = 0;
};

// Takes `total` steps as calls of `run(n)` of at most kCycleReportSteps steps each (some 50 ms),
// showing after each on `progress` how far the stage `label` has come.
template <class Run>
void runShowingProgress(std::uint64_t total, StepProgress& progress, std::string_view label,
                        Run&& run) {
  std::uint64_t done = 0;
  while (done < total) {
    const std::uint64_t round = std::min(kCycleReportSteps, total - done);
    run(round);
    done += round;
    progress.show(label, done, total);
  }
}

// Steps per second as the progress line shows them: "1.5 billion", "85.3 million", "912,000".
std::string stepRateText(double stepsPerSecond);

}  // namespace morv

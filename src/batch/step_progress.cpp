/*
 * Draws a long search as one line that overwrites itself, with a step rate measured separately for
 * each stage. A change of stage restarts the clock and the step count the rate is taken from. The
 * widest line so far is remembered, so that a shorter one, or clear, can cover it. Nothing here is
 * locked: calls must not overlap.
 */
#include "batch/step_progress.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "batch/batch_io.h"
#include "text/report_numbers.h"

namespace morv {

namespace {
constexpr std::size_t kBarWidth = 30;
constexpr auto kDrawInterval = std::chrono::milliseconds(100);
}  // namespace

std::string stepRateText(double stepsPerSecond) {
  if (stepsPerSecond >= 1e6) {
    return fixedDecimals(stepsPerSecond / 1e6, 1) + " million";
  }
  // To the thousand below a million: more digits would only flicker.
  const auto rounded = static_cast<std::size_t>(std::round(stepsPerSecond / 1000)) * 1000;
  // 912,400 shows as "912,000", and a rate below 500 as "0".
  return groupedDigits(rounded);
}

void StepProgress::progress(CycleStage stage, std::uint64_t done, std::uint64_t total) {
  if (terminal_ == nullptr) return;
  const auto now = std::chrono::steady_clock::now();
  if (!started_ || stage != stage_) {
    started_ = true;
    stage_ = stage;
    // The first report of a stage comes after its first round of steps, whose time is not known:
    // the rate counts from there.
    stageStart_ = now;
    stageStartDone_ = done;
    lastDrawn_ = {};
  }
  const bool end = done >= total;
  if (!end && now - lastDrawn_ < kDrawInterval) return;
  lastDrawn_ = now;
  const double seconds = std::chrono::duration<double>(now - stageStart_).count();
  // Divided as doubles, so that 30 times a large step count cannot overflow. 250 of 1000 steps
  // give 7.5, cut to 7 marks.
  const std::size_t filled =
      total == 0
          ? kBarWidth
          : static_cast<std::size_t>(static_cast<double>(kBarWidth) *
                                     (static_cast<double>(done) / static_cast<double>(total)));
  std::string line = std::string("\r") + (stage == CycleStage::Period ? "stream" : "tail  ") +
                     " [" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " +
                     groupedDigits(done) + " of " + groupedDigits(total) + " steps";
  // Zero on the first report of a stage, which then shows no rate. Later, 5,001,000 steps two
  // seconds after a start at 1,000 give "2.5 million".
  if (seconds > 0) {
    line +=
        ", " + stepRateText(static_cast<double>(done - stageStartDone_) / seconds) + " a second";
  }
  const std::size_t width = line.size() - 1;
  // Going from "10.0 million" to "9.9 million" shortens the line; the spaces wipe what would stay
  // behind.
  if (width < drawnWidth_) line += std::string(drawnWidth_ - width, ' ');
  drawnWidth_ = std::max(drawnWidth_, width);
  *terminal_ << line << std::flush;
}

void StepProgress::clear() {
  if (terminal_ == nullptr || drawnWidth_ == 0) return;
  *terminal_ << '\r' << std::string(drawnWidth_, ' ') << '\r' << std::flush;
  drawnWidth_ = 0;
}

}  // namespace morv

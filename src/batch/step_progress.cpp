#include "batch/step_progress.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "text/report_numbers.h"

namespace morv {

namespace {
constexpr std::size_t kBarWidth = 30;
constexpr auto kDrawInterval = std::chrono::milliseconds(100);

// A line longer than the terminal is wide would wrap, and each drawing over it would then start a
// row below the last: so the line keeps within 79 columns, those of the 80-column terminal the
// program is made for. The bar gives way first, down to kLeastBarWidth, then goes, and then the
// rate goes too; the counts always stay. The room is worked out from the total alone, so that the
// line keeps its form while the count of steps taken grows.
constexpr std::size_t kLineWidth = 79;
constexpr std::size_t kLeastBarWidth = 8;
constexpr std::size_t kRateWidth = std::string_view(", 999.9 million a second").size();

struct LineForm {
  std::size_t bar = 0;  // its width; none when 0
  bool rate = false;
};

LineForm formFor(std::size_t labelWidth, std::size_t countsWidth) {
  // The label and its blank, if any, and the counts.
  const std::size_t counted = (labelWidth == 0 ? 0 : labelWidth + 1) + countsWidth;
  // The bar comes in "[" and "] ".
  const std::size_t barRoom = kLineWidth - std::min(kLineWidth, counted + 3 + kRateWidth);
  if (barRoom >= kLeastBarWidth) return {std::min(kBarWidth, barRoom), true};
  if (counted + kRateWidth <= kLineWidth) return {0, true};
  return {0, false};
}
}  // namespace

std::string stepRateText(double stepsPerSecond) {
  // From where the millions would round to a thousand: the words stay within the rate's room.
  if (stepsPerSecond >= 999.95e6) {
    return fixedDecimals(stepsPerSecond / 1e9, 1) + " billion";
  }
  if (stepsPerSecond >= 1e6) {
    return fixedDecimals(stepsPerSecond / 1e6, 1) + " million";
  }
  // To the thousand below a million: more digits would only flicker.
  const auto rounded = static_cast<std::size_t>(std::round(stepsPerSecond / 1000)) * 1000;
  return groupedDigits(rounded);
}

void StepProgress::progress(CycleStage stage, std::uint64_t done, std::uint64_t total) {
  show(stage == CycleStage::Period ? "stream" : "tail  ", done, total);
}

void StepProgress::show(std::string_view label, std::uint64_t done, std::uint64_t total) {
  if (terminal_ == nullptr) return;
  const auto now = std::chrono::steady_clock::now();
  if (!started_ || label != label_) {
    started_ = true;
    label_ = label;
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
  const std::string totalText = groupedDigits(total);
  const LineForm form = formFor(label_.size(), 2 * totalText.size() + 5 + unit_.size());
  std::string line = "\r";
  if (!label_.empty()) line += label_ + " ";
  if (form.bar != 0) {
    const std::size_t filled =
        total == 0
            ? form.bar
            : static_cast<std::size_t>(static_cast<double>(form.bar) *
                                       (static_cast<double>(done) / static_cast<double>(total)));
    line += "[" + std::string(filled, '#') + std::string(form.bar - filled, '.') + "] ";
  }
  line += groupedDigits(done) + " of " + totalText + " " + unit_;
  if (rateShown_ && form.rate && seconds > 0) {
    // A rate beyond its room (of a round timed too short to tell) is left out.
    const std::string rate =
        ", " + stepRateText(static_cast<double>(done - stageStartDone_) / seconds) + " a second";
    if (rate.size() <= kRateWidth) line += rate;
  }
  const std::size_t width = line.size() - 1;
  if (width < drawnWidth_) line += std::string(drawnWidth_ - width, ' ');
  drawnWidth_ = std::max(drawnWidth_, width);
  *terminal_ << line;
  terminal_->flush();
}

void StepProgress::clear() {
  if (terminal_ == nullptr || drawnWidth_ == 0) return;
  *terminal_ << '\r' << std::string(drawnWidth_, ' ') << '\r';
  terminal_->flush();
  drawnWidth_ = 0;
}

}  // namespace morv

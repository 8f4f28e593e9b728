#include "batch/many_file_progress.h"

#include <algorithm>
#include <ostream>
#include <string>

#include "batch/batch_messages.h"
#include "text/report_numbers.h"

namespace morv {

namespace {

constexpr std::size_t kBarWidth = 30;
constexpr auto kDrawInterval = std::chrono::milliseconds(100);

}  // namespace

ProgressLine::ProgressLine(std::ostream* terminal, std::size_t total)
    : terminal_(terminal), total_(total) {}

void ProgressLine::fileDone() {
  const std::size_t done = ++done_;
  if (terminal_ == nullptr) return;
  // The last file is always shown, also when another thread is drawing.
  const bool last = done == total_;
  const std::unique_lock lock =
      last ? std::unique_lock(drawing_) : std::unique_lock(drawing_, std::try_to_lock);
  if (!lock.owns_lock()) return;
  const auto now = std::chrono::steady_clock::now();
  if (drawnWidth_ != 0 && !last && now - lastDrawn_ < kDrawInterval) return;
  lastDrawn_ = now;
  draw();
}

void ProgressLine::draw() {
  // The count as it stands now, which a thread that waited to draw may have seen grow since.
  const std::size_t done = done_;
  const std::size_t filled = total_ == 0 ? kBarWidth : done * kBarWidth / total_;
  std::string line = "\r[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') +
                     "] " + groupedDigits(done) + " of " + countOf(total_, "file");
  drawnWidth_ = std::max(drawnWidth_, line.size() - 1);
  *terminal_ << line << std::flush;
}

void ProgressLine::clear() {
  const std::lock_guard lock(drawing_);
  if (terminal_ == nullptr || drawnWidth_ == 0) return;
  *terminal_ << '\r' << std::string(drawnWidth_, ' ') << '\r' << std::flush;
  drawnWidth_ = 0;
}

}  // namespace morv

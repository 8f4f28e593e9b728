#include "batch/many_file_progress.h"

namespace morv {

ProgressLine::ProgressLine(TextOutput* terminal, std::size_t total)
    : drawn_(terminal != nullptr),
      total_(total),
      line_(terminal, total == 1 ? "file" : "files", RateShown::No) {}

void ProgressLine::fileDone() {
  const std::size_t done = ++done_;
  if (!drawn_) return;
  // The last file is always shown, also when another thread is drawing.
  const std::unique_lock lock =
      done == total_ ? std::unique_lock(drawing_) : std::unique_lock(drawing_, std::try_to_lock);
  if (!lock.owns_lock()) return;
  // The count as it stands now, which a thread that waited to draw may have seen grow since.
  line_.show("", done_, total_);
}

void ProgressLine::clear() {
  const std::lock_guard lock(drawing_);
  line_.clear();
}

}  // namespace morv

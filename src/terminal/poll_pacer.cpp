/*
 * Sets how many key checks pass between two clock readings from the time measured between looks,
 * and holds keyboard reads to their interval.
 */
#include "terminal/poll_pacer.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace morv {

SteadyMillis coarseSteadyMillis() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<SteadyMillis>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

PollPacer::PollPacer(SteadyClock clock) : clock_(std::move(clock)) {
  now_ = clock_();
  lastLook_ = now_;
  lastInput_ = now_ - kInputInterval;
  lastDraw_ = now_ - kDrawInterval;
}

void PollPacer::look() {
  now_ = clock_();
  // A few hundred looks a second: a look every 4 ms or so.
  constexpr SteadyMillis kTarget = 4;
  const SteadyMillis elapsed = now_ - lastLook_;
  lastLook_ = now_;
  if (elapsed < 1) {
    stride_ = std::min(stride_ * 2, kMaxStride);
  } else if (elapsed > 2 * kTarget) {
    // Looks 1 to 8 ms apart leave the stride alone. A stride of 1000 that took 20 ms becomes 1000
    // * 4 / 20 = 200. The floor of 1 matters: done() would otherwise store 0, which skip()
    // decrements past zero.
    const auto scaled = static_cast<SteadyMillis>(stride_) * kTarget / elapsed;
    stride_ = static_cast<std::uint32_t>(std::max<SteadyMillis>(scaled, 1));
  }
}

bool PollPacer::takeInputTurn() {
  if (now_ - lastInput_ < kInputInterval) return false;
  lastInput_ = now_;
  return true;
}

void PollPacer::restart() noexcept {
  stride_ = 1;
  checksUntilLook_ = 1;
}

}  // namespace morv

#pragma once
// The pace of a terminal's key checks. Loops that run until a key is pressed check for a key once
// per iteration, millions of times a second; the pacer lets nearly every check end at once with no
// system call, lets only every so many look at the clock (a stride that adapts so that a look comes
// about once a tick of the coarse clock, at most every millisecond, whatever the loop's speed),
// lets a look read the keyboard only after 10 ms and redraw only after 16 ms (some 60 pictures a
// second at most).

#include <cstdint>
#include <functional>

namespace morv {

// Milliseconds of a clock that never goes back; only differences count.
using SteadyMillis = std::int64_t;
using SteadyClock = std::function<SteadyMillis()>;

// The monotonic clock at its coarse resolution (a few ms), which is read without a system call.
SteadyMillis coarseSteadyMillis() noexcept;

class PollPacer final {
 public:
  static constexpr SteadyMillis kInputInterval = 10;
  static constexpr SteadyMillis kDrawInterval = 16;
  static constexpr std::uint32_t kMaxStride = 16 * 1024;

  // Reads the clock once: the first look may read the keyboard and draw at once.
  explicit PollPacer(SteadyClock clock);
  PollPacer(const PollPacer&) = delete;
  PollPacer& operator=(const PollPacer&) = delete;

  // The part of every key check: true when this check should end now, false on the one in
  // `stride()` checks that should go on to look(). From a check that goes on until the next
  // done(), every check goes on, so that a look which threw is tried again at the next check.
  bool skip() noexcept {
    if (--checksUntilLook_ != 0) [[likely]]
      return true;
    checksUntilLook_ = 1;
    return false;
  }

  // A check that goes on: reads the clock once and adapts the stride (it grows while checks come
  // fast and shrinks at once when they slow down).
  void look();
  // During a look: true when the keyboard is due to be read, which then counts as read.
  bool takeInputTurn();
  // During a look: true when a redraw is due; a redraw done on it counts from now.
  bool drawDue() const { return now_ - lastDraw_ >= kDrawInterval; }
  void drawn() { lastDraw_ = now_; }
  // Ends a look: the next `stride()` - 1 checks are skipped.
  void done() noexcept { checksUntilLook_ = stride_; }

  // After a key wait: the loop that may follow starts at its own pace, looking at its first check.
  void restart() noexcept;

  std::uint32_t stride() const { return stride_; }

 private:
  SteadyClock clock_;
  std::uint32_t checksUntilLook_ = 1;
  std::uint32_t stride_ = 1;
  SteadyMillis now_ = 0;
  SteadyMillis lastLook_ = 0;
  SteadyMillis lastInput_ = 0;
  SteadyMillis lastDraw_ = 0;
};

}  // namespace morv

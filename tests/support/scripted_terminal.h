#pragma once
// A terminal for tests: keys come from a script, each made available at a given poll, and every
// screen shown at a key wait and every tone is recorded.

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "display/framebuffer.h"
#include "terminal/terminal.h"

namespace morv::test {

// Thrown when the program waits for a key the script does not have. On purpose not a
// std::exception: the shell routes those to its error screens, where a script that ran short
// could pass for the failure a test means to reach. This one goes through every handler of the
// program and fails the test as an uncaught exception.
struct ScriptExhausted final {
  const char* what() const noexcept { return "the key script has no more keys"; }
};

struct RecordedTone {
  double frequencyHz;
  double ticks;
  bool operator==(const RecordedTone&) const = default;
};

class ScriptedTerminal final : public Terminal {
 public:
  // Each character of `keys` is one key press, available at once.
  void type(std::string_view keys);
  // One key press (such as extendedKey(scan::kF1)), available at once.
  void press(const KeyText& key);
  // A key press that pollKey sees only from the `poll`-th poll on (counted from 1 over the
  // terminal's life, the quiet checks handed out included); waitKey takes it whenever it comes
  // next.
  void pressAtPoll(std::uint64_t poll, const KeyText& key);

  std::optional<KeyText> pollKey(const Screen& screen) override;
  // The polls up to the one at which the next scripted key comes, counted as made (as graphics
  // polls when the last poll was one): a loop that polls once per step reaches the key at the
  // same step as with a call per poll. 0 when a key is waiting or none is scripted.
  std::uint64_t quietChecks() override;
  KeyText waitKey(const Screen& screen) override;
  // As the text forms (the polls are counted together), recording the graphics screen.
  std::optional<KeyText> pollKey(const Framebuffer& picture, const Screen& overlay) override;
  KeyText waitKey(const Framebuffer& picture, const Screen& overlay) override;
  void tone(double frequencyHz, double ticks) override;
  void bell() override;

  // The screens (of a graphics wait: its overlay) as they stood at each waitKey, in order.
  const std::vector<Screen>& screensAtWait() const { return screens_; }
  // For each waitKey, in the same order: the picture under the overlay, or nullopt at a text wait.
  const std::vector<std::optional<Framebuffer>>& picturesAtWait() const { return pictures_; }
  // How many polls showed the graphics screen (a picture is not copied at a poll).
  std::uint64_t graphicsPolls() const { return graphicsPolls_; }
  const std::vector<RecordedTone>& tones() const { return tones_; }
  int bells() const { return bells_; }
  // Polls made, the quiet checks handed out included.
  std::uint64_t polls() const { return polls_; }
  std::size_t keysLeft() const { return script_.size(); }

 private:
  struct Scripted {
    std::uint64_t poll;
    KeyText key;
  };
  std::optional<KeyText> nextKey();
  KeyText keyAtWait();

  std::deque<Scripted> script_;
  std::vector<Screen> screens_;
  std::vector<std::optional<Framebuffer>> pictures_;
  std::uint64_t graphicsPolls_ = 0;
  std::vector<RecordedTone> tones_;
  int bells_ = 0;
  std::uint64_t polls_ = 0;
  bool lastPollGraphics_ = false;
};

}  // namespace morv::test

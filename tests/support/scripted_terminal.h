#pragma once
// A terminal for tests: keys come from a script, each made available at a given poll, and every
// screen shown at a key wait and every tone is recorded.

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "host/terminal.h"

namespace morv::test {

// Thrown when the program waits for a key the script does not have.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the key script has no more keys") {}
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
  // A key press that pollKey sees only from its `poll`-th call on (counted from 1 over the
  // terminal's life); waitKey takes it whenever it comes next.
  void pressAtPoll(std::uint64_t poll, const KeyText& key);

  std::optional<KeyText> pollKey(const Screen& screen) override;
  KeyText waitKey(const Screen& screen) override;
  void tone(double frequencyHz, double ticks) override;
  void bell() override;

  // The screens as they stood at each waitKey, in order.
  const std::vector<Screen>& screensAtWait() const { return screens_; }
  const std::vector<RecordedTone>& tones() const { return tones_; }
  int bells() const { return bells_; }
  std::uint64_t polls() const { return polls_; }
  std::size_t keysLeft() const { return script_.size(); }

 private:
  struct Scripted {
    std::uint64_t poll;
    KeyText key;
  };
  std::deque<Scripted> script_;
  std::vector<Screen> screens_;
  std::vector<RecordedTone> tones_;
  int bells_ = 0;
  std::uint64_t polls_ = 0;
};

}  // namespace morv::test

/*
 * Replays a queue of scripted keys and records what is shown at each key wait. Polls advance one
 * shared counter and release only the front key, so a key due later holds back those queued behind
 * it. Waits take the front key whatever its poll number and leave the counter alone.
 */
#include "support/scripted_terminal.h"

namespace morv::test {

void ScriptedTerminal::type(std::string_view keys) {
  for (char c : keys) script_.push_back({0, KeyText(1, c)});
}

void ScriptedTerminal::press(const KeyText& key) { script_.push_back({0, key}); }

void ScriptedTerminal::pressAtPoll(std::uint64_t poll, const KeyText& key) {
  script_.push_back({poll, key});
}

std::optional<KeyText> ScriptedTerminal::nextKey() {
  ++polls_;
  if (script_.empty() || script_.front().poll > polls_) return std::nullopt;
  KeyText key = std::move(script_.front().key);
  script_.pop_front();
  return key;
}

KeyText ScriptedTerminal::keyAtWait() {
  if (script_.empty()) throw ScriptExhausted();
  KeyText key = std::move(script_.front().key);
  script_.pop_front();
  return key;
}

std::optional<KeyText> ScriptedTerminal::pollKey(const Screen&) {
  lastPollGraphics_ = false;
  return nextKey();
}

std::optional<KeyText> ScriptedTerminal::pollKey(const Framebuffer&, const Screen&) {
  lastPollGraphics_ = true;
  ++graphicsPolls_;
  return nextKey();
}

std::uint64_t ScriptedTerminal::quietChecks() {
  // With 10 polls made and the front key due at 15, 4 are skipped and the next real poll, the
  // 15th, gets it. Returning early also keeps the unsigned subtraction from wrapping.
  if (script_.empty() || script_.front().poll <= polls_ + 1) return 0;
  const std::uint64_t quiet = script_.front().poll - polls_ - 1;
  polls_ += quiet;
  if (lastPollGraphics_) graphicsPolls_ += quiet;
  return quiet;
}

KeyText ScriptedTerminal::waitKey(const Screen& screen) {
  // Recorded before the key is taken, so the screen is kept even when the script has run out.
  screens_.push_back(screen);
  pictures_.emplace_back();
  return keyAtWait();
}

KeyText ScriptedTerminal::waitKey(const Framebuffer& picture, const Screen& overlay) {
  screens_.push_back(overlay);
  pictures_.emplace_back(picture);
  return keyAtWait();
}

void ScriptedTerminal::tone(double frequencyHz, double ticks) {
  tones_.push_back({frequencyHz, ticks});
}

void ScriptedTerminal::bell() { ++bells_; }

}  // namespace morv::test

#include "terminal/terminal_input.h"

#include <climits>
#include <cwchar>

#include "display/cp437.h"

namespace morv {

namespace {

KeyText standIn() { return KeyText(1, static_cast<char>(kNoGlyph)); }

}  // namespace

std::optional<KeyText> keyForCharacter(char32_t character) {
  if (character == 127 || character == 8) return KeyText(1, key::kBackspace);
  if (character == '\n' || character == '\r') return KeyText(1, key::kEnter);
  if (character == 0) return std::nullopt;
  if (character < 0x80) return KeyText(1, static_cast<char>(character));
  return KeyText(1, static_cast<char>(unicodeToCp437(character).value_or(kNoGlyph)));
}

void InputDecoder::push(unsigned char byte, std::deque<KeyText>& keys) {
  pending_ += static_cast<char>(byte);
  decodePending(keys);
}

void InputDecoder::flush(std::deque<KeyText>& keys) {
  if (pending_.empty()) return;
  pending_.clear();
  keys.push_back(standIn());
}

void InputDecoder::decodePending(std::deque<KeyText>& keys) {
  // Each look starts afresh from the first pending byte: the character sets of terminals keep no
  // shift state between characters.
  std::mbstate_t state{};
  wchar_t character = 0;
  const std::size_t result = std::mbrtowc(&character, pending_.data(), pending_.size(), &state);
  if (result == static_cast<std::size_t>(-2) && pending_.size() < MB_LEN_MAX) return;
  if (result == static_cast<std::size_t>(-1) || result == static_cast<std::size_t>(-2)) {
    // The bytes before the last one began no character; the last may begin the next.
    const char last = pending_.back();
    const bool alone = pending_.size() == 1;
    pending_.clear();
    keys.push_back(standIn());
    if (!alone) push(static_cast<unsigned char>(last), keys);
    return;
  }
  pending_.clear();
  if (auto key = keyForCharacter(static_cast<char32_t>(character))) keys.push_back(*key);
}

}  // namespace morv

#pragma once
// The bytes a terminal sends for typed characters, made into the program's keys. A character is
// decoded in the character set of the locale (LC_CTYPE of the calling thread) and becomes its code
// page 437 byte. A character the code page has no byte for, and each byte that is no character
// of that set (a stray byte, or a sequence cut short), becomes the stand-in kNoGlyph: a single-key
// question ignores it, a typed number with it is asked again, and a file name with it is refused,
// so nothing typed is silently dropped. Decoding never loses the keys that follow a bad byte.

#include <deque>
#include <optional>
#include <string>

#include "display/key_text.h"

namespace morv {

class InputDecoder final {
 public:
  // Takes the next byte of input; appends to `keys` what it completes: nothing while a character
  // is incomplete, one key for a character, and for a sequence it breaks off, the stand-in for
  // the bytes before it and then whatever the byte itself begins or is.
  void push(unsigned char byte, std::deque<KeyText>& keys);

  // Ends a character that is still incomplete, as when a key that is not a character (a function
  // key) comes next: its bytes give the stand-in.
  void flush(std::deque<KeyText>& keys);

 private:
  void decodePending(std::deque<KeyText>& keys);

  std::string pending_;  // the bytes of a character begun but not complete
};

// The key for a decoded character: Backspace (DEL and Ctrl-H), Enter (CR and LF), other control
// codes and printable ASCII as themselves, the rest as their code page byte or the stand-in.
// Code 0 gives no key: it would read as the start of an extended key.
std::optional<KeyText> keyForCharacter(char32_t character);

}  // namespace morv

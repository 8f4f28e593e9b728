#pragma once
// The key file: 13 lines ended by CR LF. Line 1 is a comment; lines 2 to 13 are quoted-item lines
// of a 14-character label and the value of M, O, R, B, D, X, Y, Z, Begin, Block Size (numbers in
// their number text without the sign blank), Printable and Bits (quoted texts).

#include <string>
#include <string_view>

#include "keys/key_set.h"

namespace morv {

// A key file is 13 short lines; readers take at most this much, so that a huge file picked by
// mistake is not read whole.
inline constexpr std::size_t kKeyFileMaxBytes = 64 * 1024;

struct KeyFileContents {
  std::string comment;
  KeySet keys;  // BitsPerBlock is not stored: it is derived when the keys are accepted
};

// The file's bytes for a comment and a key set.
std::string formatKeyFile(std::string_view comment, const KeySet& keys);

// Reads a key file the way the program always has: labels are skipped without being compared, a
// number item that does not start with a number gives 0, characters after a number's leading
// part are ignored, and texts are taken as they stand. Throws a Failure when the bytes end before
// every item has been read, or a number is beyond the range of a double.
KeyFileContents parseKeyFile(std::string_view bytes);

}  // namespace morv

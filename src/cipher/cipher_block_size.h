#pragma once
// The block sizes the engines take: a whole number of bytes that the scramble table can hold.

#include <optional>

#include "common/failure.h"
#include "keys/key_set.h"

namespace morv {

// The largest block the scramble table can hold: its 8 x BlockSize positions stay within 8191.
inline constexpr int kMaxCipherBlockSize = 1023;

// Why the keys cannot encipher or decipher (BadBlockSize): a BlockSize that is not a whole number
// of bytes from 1 to kMaxCipherBlockSize. Both commands ask before anything is written.
std::optional<Failure> cipherBlockSizeProblem(const KeySet& keys);
// The keys' BlockSize as a whole number; throws that Failure for other keys.
int cipherBlockSize(const KeySet& keys);

}  // namespace morv

/*
 * Checks a key set's block size and hands it out as an int only once the check has passed.
 */
#include "cipher/cipher_block_size.h"

#include <cmath>
#include <string>

#include "text/number_text.h"

namespace morv {

std::optional<Failure> cipherBlockSizeProblem(const KeySet& keys) {
  const double size = keys.BlockSize;
  // NaN fails the first comparison and is refused; so is 8.5, since its floor is 8.
  if (size >= 1 && size <= kMaxCipherBlockSize && std::floor(size) == size) return std::nullopt;
  return Failure(FailureKind::BadBlockSize, "Block Size " + numberTextBare(size) +
                                                " is not a whole number of bytes from 1 to " +
                                                std::to_string(kMaxCipherBlockSize));
}

int cipherBlockSize(const KeySet& keys) {
  if (const auto problem = cipherBlockSizeProblem(keys)) throw *problem;
  return static_cast<int>(keys.BlockSize);
}

}  // namespace morv

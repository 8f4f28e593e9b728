#include "cipher/cipher_block_size.h"

#include <cmath>

#include "common/failure.h"
#include "text/number_text.h"

namespace morv {

std::optional<std::string> cipherBlockSizeProblem(const KeySet& keys) {
  const double size = keys.BlockSize;
  if (size >= 1 && size <= kMaxCipherBlockSize && std::floor(size) == size) return std::nullopt;
  return "Block Size " + numberTextBare(size) + " is not a whole number of bytes from 1 to " +
         std::to_string(kMaxCipherBlockSize);
}

int cipherBlockSize(const KeySet& keys) {
  if (const auto problem = cipherBlockSizeProblem(keys)) throw Failure(*problem);
  return static_cast<int>(keys.BlockSize);
}

}  // namespace morv

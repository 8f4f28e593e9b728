/*
 * Derives a key set's bits per block: 2000 gives 16000 or 14000.
 */
#include "keys/key_set.h"

namespace morv {

double bitsPerBlockFor(const KeySet& keys) { return keys.BlockSize * (keys.eightBits() ? 8 : 7); }

}  // namespace morv

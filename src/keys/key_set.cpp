#include "keys/key_set.h"

#include "common/failure.h"
#include "common/whole_number.h"

namespace morv {

namespace {
constexpr int kMaxTablePosition = 8191;
}

int scrambleTableLastPosition(const KeySet& keys) {
  const int last = toInt16(keys.BlockSize * 8);
  if (last < 0 || last > kMaxTablePosition) throw Failure("Subscript out of range");
  return last;
}

double bitsPerBlockFor(const KeySet& keys) { return keys.BlockSize * (keys.eightBits() ? 8 : 7); }

}  // namespace morv

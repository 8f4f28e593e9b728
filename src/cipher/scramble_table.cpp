/*
 * Works out a key set's last table position, eight per unit of BlockSize: 1023 gives 8184, within
 * the 8191 allowed.
 */
#include "cipher/scramble_table.h"

#include "common/failure.h"
#include "common/whole_number.h"

namespace morv {

namespace {
constexpr int kMaxTablePosition = 8191;
}

int scrambleTableLastPosition(const KeySet& keys) {
  const int last = toInt16(keys.BlockSize * 8);
  if (last < 0 || last > kMaxTablePosition) throw Failure(FailureKind::SubscriptOutOfRange);
  return last;
}

}  // namespace morv

#pragma once
// For each bit position of a block, four signed 16-bit slots; the block engines keep the first
// swap partner, the flip value and the second swap partner of each bit in slots 1 to 3.

#include <array>
#include <cstdint>
#include <vector>

#include "keys/key_set.h"

namespace morv {

class ScrambleTable final {
 public:
  // Discards the table and makes positions 0 to lastPosition, all slots zero.
  void create(int lastPosition) { slots_.assign(static_cast<std::size_t>(lastPosition) + 1, {}); }
  int lastPosition() const { return static_cast<int>(slots_.size()) - 1; }
  std::array<std::int16_t, 4>& operator[](int position) { return slots_[position]; }
  const std::array<std::int16_t, 4>& operator[](int position) const { return slots_[position]; }

 private:
  std::vector<std::array<std::int16_t, 4>> slots_;
};

// The last bit position of the scramble table for these keys: BlockSize x 8 rounded to the
// nearest integer (halves to even), with 8 even for 7-bit keys. Throws a Failure when it falls
// outside 0 to 8191 (the table's 16-bit slots may take at most 65536 bytes) or the 16-bit range.
int scrambleTableLastPosition(const KeySet& keys);

// What accepting a key set derives: the scramble table sized from BlockSize x 8 (a Failure when
// out of range) and BitsPerBlock.
inline void deriveFromKeys(KeySet& keys, ScrambleTable& table) {
  table.create(scrambleTableLastPosition(keys));
  keys.BitsPerBlock = bitsPerBlockFor(keys);
}

}  // namespace morv

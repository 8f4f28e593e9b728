#pragma once
// For each bit position of a block, four signed 16-bit slots; the block engines keep the first
// swap partner, the flip value and the second swap partner of each bit in slots 1 to 3.

#include <array>
#include <cstdint>
#include <vector>

#include "keys/key_set.h"

namespace morv {

// Kept slot by slot: each slot of every position in an array of its own, which the engines' step
// loop writes and their passes read in order, the only copy of each drawn value.
class ScrambleTable final {
 public:
  // One position's four slots, through the table.
  class Row final {
   public:
    Row(ScrambleTable& table, int position) : table_(&table), position_(position) {}
    Row(const Row&) = default;
    Row& operator=(const Row&) = delete;
    std::int16_t& operator[](int slot) const { return table_->slots_[slot][position_]; }
    // All four slots at once, from slot 0.
    const Row& operator=(const std::array<std::int16_t, 4>& values) const {
      for (int slot = 0; slot < 4; ++slot) (*this)[slot] = values[slot];
      return *this;
    }

   private:
    ScrambleTable* table_;
    int position_;
  };
  class ConstRow final {
   public:
    ConstRow(const ScrambleTable& table, int position) : table_(&table), position_(position) {}
    std::int16_t operator[](int slot) const { return table_->slots_[slot][position_]; }

   private:
    const ScrambleTable* table_;
    int position_;
  };

  // Discards the table and makes positions 0 to lastPosition, all slots zero.
  void create(int lastPosition) {
    for (auto& slot : slots_) slot.assign(static_cast<std::size_t>(lastPosition) + 1, 0);
  }
  int lastPosition() const { return static_cast<int>(slots_[0].size()) - 1; }
  Row operator[](int position) { return {*this, position}; }
  ConstRow operator[](int position) const { return {*this, position}; }

  // Slot `slot` (0 to 3) of every position, from position 0 on.
  std::int16_t* slot(int slot) { return slots_[slot].data(); }
  const std::int16_t* slot(int slot) const { return slots_[slot].data(); }

 private:
  std::array<std::vector<std::int16_t>, 4> slots_;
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

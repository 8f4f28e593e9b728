#pragma once
// A block's bits in the engines' own form, and the three passes over them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/scramble_table.h"
#include "common/secret_text.h"

namespace morv {

// The engines' own form of a block's bit text and the three passes over it: each position is a
// 32-bit word holding 0 or 1, and the partners and flip values of the drawn table are kept apart
// in arrays of their own, read in order. The digits and the alteration take four positions at a
// time. The results are those of the plain passes, bit for bit, for any table. Apart from the
// generator so that a table made by hand can drive it; the engines note each position as their
// step loop draws it.
class BlockBits final {
 public:
  // `count` values of `width` (7 or 8) digits: positions 1 to count x width, all 0.
  BlockBits(int width, int count);
  BlockBits(const BlockBits&) = delete;
  BlockBits& operator=(const BlockBits&) = delete;

  int bitCount() const { return bitCount_; }

  // The bytes of `values` (count of them) as `width` digits each, most significant first, from
  // position 1 on; with 7 digits a byte is taken by its low 7 bits.
  void setValues(std::string_view values);
  // The count values the digits spell, from position 1 on, as bytes.
  void readValues(SecretText& values) const;

  // The bit text as bit_passes take it: '0' and '1' at positions 1 to bitCount, a blank at 0.
  std::string text() const;
  // Positions 1 to bitCount from such a text: '1' is 1, anything else 0.
  void setText(std::string_view bits);

  // The slots of position i (1 to bitCount) as the table holds them: startTable(), then every
  // position noted once, before the passes. Nothing narrower than 16 bits is stored and nothing
  // is called: the engines note from their step loop, where a byte could alias the generator's
  // state and a call would keep that state in memory.
  void startTable() { firstOutside_ = secondOutside_ = 0; }
  void note(int i, std::int16_t first, std::int16_t flip, std::int16_t second) {
    first_[i] = first;
    // Flip values 0 and 1 exchange the bit or keep it, any other above 1 writes 0, and one below
    // 0 acts by its lowest bit, as in bit_passes::alterBitValues.
    flipCodes_[i] = flip > 1 ? 2u : static_cast<std::uint32_t>(flip & 1);
    second_[i] = second;
    // Partners outside 1 to bitCount are rare (the engines draw them within 1 to BlockSize + 1),
    // so the flags are set on a branch of their own rather than kept up at every position.
    const auto positions = static_cast<unsigned>(bitCount_);
    if (static_cast<unsigned>(first - 1) >= positions) firstOutside_ = 1;
    if (static_cast<unsigned>(second - 1) >= positions) secondOutside_ = 1;
  }
  // startTable(), then positions 1 to bitCount of a filled table noted; "Subscript out of range"
  // for a table with fewer positions.
  void noteTable(const ScrambleTable& table);

  // The passes of bit_passes over the noted table, with their results and their failure:
  // "Subscript out of range", before any exchange, when a partner in `slot` (1 or 3) lies outside
  // 1 to bitCount. alterBitValues returns how many flip values above 1 it met.
  void exchangeRising(int slot);
  void exchangeFalling(int slot);
  int alterBitValues();

 private:
  int width_;
  int count_;
  int bitCount_;
  // Positions 0 (unused) to bitCount, then 0 up to the end of the last group of four. They are
  // the bits of a plaintext block, wiped when the room is given back.
  std::vector<std::uint32_t, WipingAllocator<std::uint32_t>> cells_;
  std::vector<std::uint32_t> flipCodes_;  // 0, 1, or 2 for a value that writes 0; as cells_
  std::vector<std::int16_t> first_;
  std::vector<std::int16_t> second_;
  // Whether a noted partner in slot 1 or 3 lies outside 1 to bitCount (int, not bool: see note).
  int firstOutside_ = 0;
  int secondOutside_ = 0;
};

}  // namespace morv

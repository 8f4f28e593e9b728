#pragma once
// A block's bits in the engines' own form, and the three passes over them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/scramble_table.h"
#include "common/secret_text.h"

namespace morv {

// A drawn table as the passes read it: the first partner, flip value and second partner of
// positions 1 to bitCount at first[1] to first[bitCount] and so on (index 0 is never read), and
// whether a partner in slot 1 or 3 lies outside 1 to bitCount (int, not bool: the step loop sets
// them, see drawTableRows). The slots are those of a ScrambleTable, or of a sequence drawn once
// for many files (SharedDraws); the passes only read them.
struct DrawnTable {
  const std::int16_t* first = nullptr;
  const std::int16_t* flip = nullptr;
  const std::int16_t* second = nullptr;
  int firstOutside = 0;
  int secondOutside = 0;
};

// The engines' own form of a block's bit text and the three passes over it: each position is a
// 32-bit word holding 0 or 1, and the partners and flip values are read from the drawn table's
// slots where the step loop left them, the only copy. The digits and the alteration take four
// positions at a time. The results are those of the plain passes, bit for bit, for any table.
// Apart from the generator so that a table made by hand can drive it.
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

  // The table the passes read from now on, which must outlive them: one drawn for a block of
  // this bit count (drawTableRows), or a stretch of a longer sequence.
  void useTable(const DrawnTable& table) { table_ = table; }
  // useTable of positions 1 to bitCount of a filled table, with its partners checked; "Subscript
  // out of range" for a table with fewer positions.
  void noteTable(const ScrambleTable& table);

  // The passes of bit_passes over the table in use, with their results and their failure:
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
  DrawnTable table_;
};

}  // namespace morv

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
  // The three passes of one direction made into one (composePasses), where a table shared by many
  // blocks has them: nothing, or bitCount + 1 entries each (index 0 is never read).
  const std::int16_t* source = nullptr;
  const std::uint8_t* alteration = nullptr;
  int aboveOne = 0;  // of the composed passes: the flip values above 1 they meet
};

// The passes of a table (all partners within 1 to bitCount) in one: the exchanges rising over slot
// 1, the alteration and the exchanges rising over slot 3 when `enciphering`, else falling over
// slot 3, the alteration and falling over slot 1, leave at position j the bit first at position
// source[j], exchanged with bit 0 of alteration[j] and kept only where its bit 1 is set. For a
// table many blocks read: a block then costs one sweep, not three passes that each wait on the
// exchange before. Returns how many flip values above 1 the alteration meets.
int composePasses(const DrawnTable& table, int bitCount, bool enciphering, std::int16_t* source,
                  std::uint8_t* alteration);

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
  // Whether the table in use has its passes composed, and the three passes of its direction
  // through them, with the same results; returns how many flip values above 1 they meet.
  bool composed() const { return table_.source != nullptr; }
  int applyComposed();

 private:
  int width_;
  int count_;
  int bitCount_;
  // Positions 0 (unused) to bitCount, then 0 up to the end of the last group of four. They are
  // the bits of a plaintext block, wiped when the room is given back.
  std::vector<std::uint32_t, WipingAllocator<std::uint32_t>> cells_;
  std::vector<std::uint32_t, WipingAllocator<std::uint32_t>> composedCells_;  // made when used
  DrawnTable table_;
};

}  // namespace morv

#pragma once
// The block engines. Enciphering a block turns its bytes into a bit text, draws one generator
// step per bit into the scramble table (first partner, flip value, second partner), exchanges
// each position with its first partner (rising), flips each position by its flip value, and
// exchanges each position with its second partner (rising). Deciphering draws the same steps and
// undoes the passes in reverse order, each one falling from the last position to the first.
// Encryption and decryption agree only because both sides keep exactly this order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/binary_digits.h"
#include "cipher/cipher_phases.h"
#include "cipher/encrypted_file.h"
#include "cipher/scramble_table.h"
#include "common/byte_sink.h"
#include "generator/chaos_generator.h"
#include "keys/key_set.h"

namespace morv {

// The largest block the scramble table can hold: its 8 x BlockSize positions stay within 8191.
inline constexpr int kMaxCipherBlockSize = 1023;

// Why the keys cannot encipher or decipher: a BlockSize that is not a whole number of bytes from
// 1 to kMaxCipherBlockSize. Both commands ask before anything is written.
std::optional<std::string> cipherBlockSizeProblem(const KeySet& keys);
// The keys' BlockSize as a whole number; throws a Failure with that message for other keys.
int cipherBlockSize(const KeySet& keys);

// The engines' own form of a block's bit text and the three passes over it: each position is a
// 32-bit word holding 0 or 1, and the partners and flip values of the drawn table are kept apart
// in arrays of their own, read in order. The digits and the alteration take four positions at a
// time. The results are those of bit_passes below, bit for bit, for any table. Apart from the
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
  void readValues(std::string& values) const;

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
  // Positions 0 (unused) to bitCount, then 0 up to the end of the last group of four.
  std::vector<std::uint32_t> cells_;
  std::vector<std::uint32_t> flipCodes_;  // 0, 1, or 2 for a value that writes 0; as cells_
  std::vector<std::int16_t> first_;
  std::vector<std::int16_t> second_;
  // Whether a noted partner in slot 1 or 3 lies outside 1 to bitCount (int, not bool: see note).
  int firstOutside_ = 0;
  int secondOutside_ = 0;
};

// Borrows the keys and the scramble table for one command; the table must be the one made for
// these keys (deriveFromKeys), and holds the drawn slots of the last block. Keeps the bit text and
// the units in buffers reused from block to block. It spells and reads the digits of the values
// directly, the same digits as the digit tables', which it takes but does not need.
class BlockEngine final {
 public:
  // Throws a Failure with cipherBlockSizeProblem's message for such keys, and "Subscript out of
  // range" when the table has fewer positions than a block has bits.
  BlockEngine(const KeySet& keys, ScrambleTable& table, const BinaryDigitTable& digits);
  BlockEngine(const BlockEngine&) = delete;
  BlockEngine& operator=(const BlockEngine&) = delete;

  // Enciphers the first BlockSize bytes of `block` with the next bitCount() generator steps and
  // hands the BlockSize units to the writer, reporting ScrambleStarts to ScrambleDone. With 7
  // bits a byte of 128 or more is taken by its low 7 bits (the commands refuse such text first).
  // Throws "Subscript out of range" when the block is shorter or a partner lies beyond the bit
  // text, "Overflow" when a drawn value does not fit 16 bits, and whatever the generator, the
  // writer or the observer throw.
  void encipher(std::string_view block, ChaosGenerator& generator, EncryptedFileWriter& writer,
                CipherObserver& observer);

  // Deciphers one block text (2 x BlockSize characters in printable form, read as hexadecimal
  // pairs; BlockSize bytes in binary form) with the next bitCount() generator steps and appends
  // its BlockSize bytes to `output`, reporting GettingBlockData (with `blockNumber`) to
  // UnscrambleDone. With 7 bits a value above 127 is taken by its low 7 bits (the commands refuse
  // such files first). Throws as encipher does.
  void decipher(std::string_view blockText, int blockNumber, ChaosGenerator& generator,
                ByteSink& output, CipherObserver& observer);

  int blockSize() const { return blockSize_; }
  int bitCount() const { return bitCount_; }
  bool printable() const { return printable_; }
  bool eightBits() const { return width_ == 8; }

  // Flip values of 2 or more met so far, over all blocks: each sets its bit to 0 whatever it was,
  // so decryption cannot give that bit back. It takes a fold of Y to M or more.
  std::int64_t flipValuesAboveOne() const { return flipValuesAboveOne_; }

 private:
  void drawTable(ChaosGenerator& generator);

  ScrambleTable& table_;
  int blockSize_;
  int width_;
  int bitCount_;
  bool printable_;
  std::int64_t flipValuesAboveOne_ = 0;
  BlockBits bits_;
  std::string packed_;
};

// The three passes in their plain form, over a bit text of '0' and '1' at positions 1 to n
// (position 0 unused) and positions 1 to n of a filled table: the reference BlockBits is held to.
// They throw "Subscript out of range" for a partner outside 1 to n and for a table or bit text
// shorter than n.
namespace bit_passes {

// Exchanges each position with the partner in `slot` (1 or 3), i rising from 1 to n.
void exchangeRising(std::string& bits, const ScrambleTable& table, int n, int slot);
// The same exchanges with i falling from n to 1: undoes exchangeRising.
void exchangeFalling(std::string& bits, const ScrambleTable& table, int n, int slot);
// Position i becomes "1" when it is "0" and its flip value 1, or "1" and its flip value 0, else
// "0": exclusive-or for flip values 0 and 1, and "0" for any other. Each position changes alone,
// so the direction does not matter and the pass undoes itself where the flip values are 0 or 1.
// Returns how many flip values above 1 it met.
int alterBitValues(std::string& bits, const ScrambleTable& table, int n);

}  // namespace bit_passes

}  // namespace morv

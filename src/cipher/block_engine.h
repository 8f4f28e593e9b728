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

#include "cipher/block_bits.h"
#include "cipher/cipher_block_size.h"
#include "cipher/cipher_phases.h"
#include "cipher/encrypted_file.h"
#include "cipher/scramble_table.h"
#include "common/byte_sink.h"
#include "common/secret_text.h"
#include "generator/chaos_generator.h"
#include "keys/key_set.h"

namespace morv {

// Where a block's table is drawn to: positions 1 to n of each slot (index 0 is left alone).
struct TableSlots {
  std::int16_t* first;
  std::int16_t* flip;
  std::int16_t* second;
};

// Draws positions 1 to n of the slots (first partner, flip value, second partner) from the next
// n generator steps, as both engines draw a block's table, and returns them as the passes read
// them. Throws "Overflow" when a drawn value does not fit 16 bits, and whatever the generator
// throws.
DrawnTable drawTableRows(ChaosGenerator& generator, TableSlots slots, int n);

// Borrows the keys and the scramble table for one command; the table must be the one made for
// these keys (deriveFromKeys), and holds the drawn slots of the last block. Keeps the bit text and
// the units in buffers reused from block to block. It spells and reads the binary digits of the
// values directly (BlockBits).
class BlockEngine final {
 public:
  // Throws cipherBlockSizeProblem's Failure for such keys, and "Subscript out of range" when the
  // table has fewer positions than a block has bits.
  BlockEngine(const KeySet& keys, ScrambleTable& table);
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

  // The same two over a table drawn already, for a block of this engine's bit count, in place of
  // the next bitCount() steps: the scramble table is left as it is.
  void encipher(std::string_view block, const DrawnTable& drawn, EncryptedFileWriter& writer,
                CipherObserver& observer);
  void decipher(std::string_view blockText, int blockNumber, const DrawnTable& drawn,
                ByteSink& output, CipherObserver& observer);

  int blockSize() const { return blockSize_; }
  int bitCount() const { return bitCount_; }
  bool printable() const { return printable_; }
  bool eightBits() const { return width_ == 8; }

  // Flip values of 2 or more met so far, over all blocks: each sets its bit to 0 whatever it was,
  // so decryption cannot give that bit back. It takes a fold of Y to M or more.
  std::int64_t flipValuesAboveOne() const { return flipValuesAboveOne_; }

 private:
  // The work of each, with the table taken by `takeTable` where the steps are drawn.
  template <class TakeTable>
  void encipherWith(std::string_view block, EncryptedFileWriter& writer, CipherObserver& observer,
                    const TakeTable& takeTable);
  template <class TakeTable>
  void decipherWith(std::string_view blockText, int blockNumber, ByteSink& output,
                    CipherObserver& observer, const TakeTable& takeTable);

  ScrambleTable& table_;
  int blockSize_;
  int width_;
  int bitCount_;
  bool printable_;
  std::int64_t flipValuesAboveOne_ = 0;
  BlockBits bits_;
  SecretText packed_;  // the last block's bytes: a plaintext's
};

}  // namespace morv

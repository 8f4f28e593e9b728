#pragma once
// Encryption and decryption of a whole text, over the block engine, the encrypted file writer and
// the reader's block cut: what the encrypt and decrypt commands and the batch tool share. The
// dialogues gather the answers, read and create the files and show the phases; these take bytes
// and give bytes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cipher/cipher_phases.h"
#include "cipher/encrypted_file.h"
#include "cipher/scramble_table.h"
#include "common/byte_sink.h"
#include "common/failure.h"
#include "common/secret_text.h"
#include "generator/chaos_generator.h"
#include "keys/key_set.h"

namespace morv {

class SharedDraws;

// What a run borrows: the keys in force, the generator after its warm-up and the scramble table
// made for the keys; in a many-file run also the steps drawn once for all its files, which a
// file takes in place of its own when they reach as far as it needs (the generator and the table
// are then left as they were), and else leaves to draw its own: the bytes are the same.
struct CipherTools {
  const KeySet& keys;
  ChaosGenerator& generator;
  ScrambleTable& table;
  SharedDraws* shared = nullptr;
};

// A uniform draw in [0, 1): the pad text and the completion of the last block. Their sequence is
// not part of the file format, since decryption never reproduces it.
using RandomDraw = std::function<double()>;

// Totals of a run.
struct CipherRun {
  int blocks = 0;
  // Flip values of 2 or more met (see BlockEngine::flipValuesAboveOne): each loses a bit.
  std::int64_t flipValuesAboveOne = 0;
};

// The longest plaintext the program encrypts, before any pad text.
inline constexpr std::size_t kPlaintextMaxBytes = 10000;

// The most pad text withPadText puts before the plaintext and after it, each with its CR LF CR LF:
// 77 characters at most on either side.
inline constexpr std::size_t kMostPadBytes = 2 * (77 + 4);

// The steps of the generator that encrypting a text of `length` bytes (its pad text included)
// draws after the warm-up: a table of BlockSize x 8 steps (x 7 with 7-bit keys) for each block,
// the last one completed (with CR LF CR LF and pad characters, cut at the block's end), then one
// step for each fill pair of a printable body. Decrypting the file draws the same but the fill.
// Throws as cipherBlockSize does for keys with no block size.
std::uint64_t encryptionSteps(std::size_t length, const KeySet& keys);

// The most steps any one file of these keys draws: those of the longest plaintext in the most pad
// text. Every file of a key set draws from the same start, so a cycle of the stream whose tail
// and period add up to more touches none.
std::uint64_t mostFileSteps(const KeySet& keys);

// The pad character of a draw r: the code r x 93 + 32 rounded half to even, 32 to 125.
char padCharacter(double r);

// The plaintext with its pad text: a prefix of INT(r x 68) + 10 characters, CR LF CR LF, the
// plaintext, CR LF CR LF, a suffix of INT((r1 + r2) x 34) + 10 characters; the draws in that order.
SecretText withPadText(std::string_view plaintext, const RandomDraw& random);

// Why these keys cannot encrypt the text: a BlockSize the engines refuse (BadBlockSize), or with
// 7 bits a byte of 128 or more, which has no 7-digit text (NeedsEightBits). Ask before anything
// is written.
std::optional<Failure> encryptProblem(std::string_view text, const KeySet& keys);

// Enciphers the text (any pad text already added) after the header the caller has written: its
// full blocks, then, when the text does not fill whole blocks, the last R bytes with CR LF CR LF
// and pad characters up to a multiple of BlockSize, of which the first BlockSize bytes are
// enciphered. Reports EncryptBlockStarts (blocks to do, F - k + 2) or EncryptLastBlockStarts
// before each block, then the engine's phases; finishes the writer. Throws encryptProblem's
// Failure before any block, and whatever the engine or the writer throw.
CipherRun encryptText(std::string_view text, const CipherTools& tools, EncryptedFileWriter& writer,
                      CipherObserver& observer, const RandomDraw& random);

// Why the file cannot be decrypted with these keys from `start` (see scanStart): a BlockSize the
// engines refuse (BadBlockSize), a file longer than kEncryptedFileMaxBytes (TooLarge), or a 7-bit
// value above 127 in a block (WrongKeys). Ask before anything is written.
std::optional<Failure> decryptProblem(std::string_view file, std::int64_t start,
                                      const KeySet& keys);

// Deciphers every complete block from `start` in file order (see scanBlocks) and writes their
// bytes to `output` in one write at the end; a file without a complete block writes nothing.
// Reports DecryptBlockStarts (the progress number) before each block, then the engine's phases.
// Throws decryptProblem's Failure before any block, and whatever the engine throws;
// `output` then receives nothing.
CipherRun decryptFile(std::string_view file, std::int64_t start, const CipherTools& tools,
                      ByteSink& output, CipherObserver& observer);

}  // namespace morv

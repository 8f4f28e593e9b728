#pragma once
// What a cipher command borrows, set up the way the menu does it: the keys accepted (scramble
// table and bit count derived) and the generator warmed up before each encryption and decryption.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cipher/accepted_keys.h"
#include "cipher/cipher_phases.h"
#include "cipher/encrypted_file.h"
#include "cipher/file_cipher.h"
#include "cipher/scramble_table.h"
#include "common/byte_sink.h"
#include "generator/chaos_generator.h"
#include "generator/warm_up.h"
#include "keys/key_set.h"
#include "support/key_sets.h"

namespace morv::test {

// Block sizes at the edges: the smallest, some where the bit count is or is not a multiple of the
// engine's groups of four positions, and the largest.
constexpr int kEdgeBlockSizes[] = {1, 2, 16, 17, 63, 64, 65, 100, 1000, 1023};

// The suggested keys with another block size and form.
inline KeySet cipherKeys(double blockSize, bool printable, bool eightBits) {
  KeySet keys = suggestedKeys();
  keys.BlockSize = blockSize;
  keys.Printable = printable ? "Y" : "N";
  keys.Bits = eightBits ? "8" : "7";
  return keys;
}

// Every phase with its number, in order.
class RecordingObserver final : public CipherObserver {
 public:
  void phase(CipherPhase phase, std::int64_t number) override { seen.emplace_back(phase, number); }
  std::vector<std::pair<CipherPhase, std::int64_t>> seen;
};

struct CipherRig : AcceptedKeys {
  explicit CipherRig(KeySet accepted) {
    keys = std::move(accepted);
    accept();
    warmUp();
  }

  // The encrypted file for the text (no pad text added), after a fresh warm-up; pad characters of
  // the last block are drawn as 0.5 ("N").
  std::string encrypt(std::string_view text, std::string_view message = "") {
    warmUp();
    StringSink sink;
    EncryptedFileWriter writer(sink, keys);
    writer.writeHeader(message);
    run = encryptText(text, tools(), writer, observer, [] { return 0.5; });
    return std::string(sink.bytes());
  }

  // The decrypted bytes of an encrypted file, after a fresh warm-up, scanned from its header (or
  // from the start for a file without one).
  std::string decrypt(std::string_view file) {
    warmUp();
    StringSink sink;
    run = decryptFile(file, scanStart(checkHeader(file), keys), tools(), sink, observer);
    return std::string(sink.bytes());
  }

  RecordingObserver observer;
  CipherRun run;
};

}  // namespace morv::test

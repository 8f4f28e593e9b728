// The encrypted file reader and the decrypt core on any bytes, under keys of either form, 7 or 8
// bits and block sizes from 1 to the largest, with and without --force. A file is refused before
// anything is written exactly when the checks say so; otherwise every complete block is
// deciphered, and the bytes obtained encrypt to a file that decrypts back to them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cipher/accepted_keys.h"
#include "cipher/cipher_phases.h"
#include "cipher/encrypted_file.h"
#include "cipher/file_cipher.h"
#include "cipher/scramble_table.h"
#include "common/byte_sink.h"
#include "common/failure.h"
#include "fuzz_support.h"
#include "generator/chaos_generator.h"
#include "generator/warm_up.h"
#include "keys/key_set.h"
#include "support/key_sets.h"

namespace {

using morv::fuzz::check;

// Whole sizes from 1 to the largest the engines take, and two that are not whole, which the
// checks must refuse.
constexpr std::array<double, 32> kBlockSizes = {
    1,   2,   3,   4,   5,   7,   8,   15,  16,  17,  31,  32,  63,   64,   100, 127,
    128, 129, 200, 255, 256, 300, 500, 511, 512, 640, 777, 900, 1000, 1023, 0.5, 16.5};

// The keys of one variant, accepted and warmed up once; each run steps copies of the generator.
using Variant = morv::AcceptedKeys;

Variant& variant(bool printable, bool eightBits, std::size_t sizeIndex) {
  static std::array<std::optional<Variant>, 4 * kBlockSizes.size()> made;
  auto& slot = made[(printable ? 2 : 0) + (eightBits ? 1 : 0) + 4 * sizeIndex];
  if (!slot) {
    slot.emplace();
    morv::KeySet& keys = slot->keys;
    keys = morv::test::suggestedKeys();
    keys.BlockSize = kBlockSizes[sizeIndex];
    keys.Printable = printable ? "Y" : "N";
    keys.Bits = eightBits ? "8" : "7";
    slot->accept();
    slot->warmUp();
  }
  return *slot;
}

// The bytes a decryption writes, or the Failure it threw.
struct Decrypted {
  std::optional<morv::Failure> failure;
  std::string bytes;
  morv::CipherRun run;
};

Decrypted decrypt(std::string_view file, std::int64_t start, Variant& keys) {
  morv::ChaosGenerator generator = keys.generator;
  const morv::CipherTools tools{keys.keys, generator, keys.table};
  morv::StringSink output;
  morv::NullCipherObserver silent;
  Decrypted result;
  try {
    result.run = morv::decryptFile(file, start, tools, output, silent);
  } catch (const morv::Failure& failure) {
    result.failure = failure;
  }
  result.bytes = output.bytes();
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morv::fuzz::Input input(data, size);
  const std::uint8_t choice = input.byte();
  const bool printable = (choice & 1) != 0;
  const bool eightBits = (choice & 2) != 0;
  const bool force = (choice & 4) != 0;
  Variant& keys = variant(printable, eightBits, (choice >> 3) % kBlockSizes.size());
  const std::string_view file = input.rest();

  const morv::HeaderCheck header = morv::checkHeader(file);
  if (header.valid()) {
    const auto at = static_cast<std::size_t>(header.marker - 1);
    check(at < file.size() && file.substr(at, 5) == "({*})", "the header's marker is a marker");
  }
  // The decrypt command refuses a file without a valid header unless forced, before reading on.
  if (!header.valid() && !force) return 0;
  const std::int64_t start = morv::scanStart(header, keys.keys);
  const std::optional<morv::Failure> problem = morv::decryptProblem(file, start, keys.keys);
  const Decrypted decrypted = decrypt(file, start, keys);
  if (problem) {
    check(decrypted.failure && decrypted.failure->kind() == problem->kind() &&
              std::string_view(decrypted.failure->what()) == problem->what(),
          "a refused file fails with the refusal", problem->what());
    check(decrypted.bytes.empty(), "a refused file writes nothing");
    return 0;
  }
  check(!decrypted.failure, "a file the checks let through decrypts",
        decrypted.failure ? decrypted.failure->what() : "");

  // The block cut alone finds the blocks the decryption deciphered.
  int blocks = 0;
  morv::scanBlocks(file, start, keys.keys, [&](const morv::FoundBlock& block) {
    ++blocks;
    check(block.number == blocks, "blocks are numbered in order");
    const std::size_t width = static_cast<std::size_t>(keys.keys.BlockSize) * (printable ? 2 : 1);
    check(block.text.size() == width, "a block has its size");
    if (printable) {
      for (const char c : block.text) check(c >= 48 && c <= 70, "a printable block holds 0 to F");
    }
  });
  check(decrypted.run.blocks == blocks, "every complete block is deciphered");
  const auto blockSize = static_cast<std::size_t>(keys.keys.BlockSize);
  check(decrypted.bytes.size() == static_cast<std::size_t>(blocks) * blockSize,
        "a block gives BlockSize bytes");
  if (!eightBits) {
    for (const char c : decrypted.bytes) {
      check(static_cast<unsigned char>(c) < 128, "7-bit keys give 7-bit bytes");
    }
  }
  if (decrypted.run.flipValuesAboveOne > 0 || decrypted.bytes.empty() ||
      decrypted.bytes.size() > morv::kPlaintextMaxBytes) {
    return 0;
  }

  // What was deciphered is whole blocks: encrypted again, it decrypts back to itself.
  morv::ChaosGenerator generator = keys.generator;
  const morv::CipherTools tools{keys.keys, generator, keys.table};
  check(!morv::encryptProblem(decrypted.bytes, keys.keys), "deciphered bytes can be encrypted");
  morv::StringSink again;
  morv::EncryptedFileWriter writer(again, keys.keys);
  writer.writeHeader("");
  morv::NullCipherObserver silent;
  const morv::RandomDraw noDraw = [] {
    check(false, "whole blocks need no pad characters");
    return 0.0;
  };
  const morv::CipherRun run = morv::encryptText(decrypted.bytes, tools, writer, silent, noDraw);
  check(run.blocks == blocks, "whole blocks encrypt to as many blocks");
  const morv::HeaderCheck newHeader = morv::checkHeader(again.bytes());
  check(newHeader.valid(), "a file written has a valid header");
  const Decrypted back = decrypt(again.bytes(), morv::scanStart(newHeader, keys.keys), keys);
  check(!back.failure, "a file written decrypts", back.failure ? back.failure->what() : "");
  // The reader counts on to the end of the file, so blocks also come from what follows the
  // plaintext's blocks: in printable form the fill pairs that complete the last line, in binary
  // form the end item's three bytes.
  const std::size_t extraBlocks =
      printable ? ((64 - (2 * decrypted.bytes.size()) % 64) % 64) / (2 * blockSize) : 3 / blockSize;
  check(back.bytes.size() == decrypted.bytes.size() + extraBlocks * blockSize,
        "a file written decrypts to its blocks and those after them");
  check(back.bytes.compare(0, decrypted.bytes.size(), decrypted.bytes) == 0,
        "a file written decrypts to its plaintext");
  return 0;
}

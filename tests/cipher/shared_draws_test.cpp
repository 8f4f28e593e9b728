#include "cipher/shared_draws.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "cipher/encrypted_file.h"
#include "cipher/file_cipher.h"
#include "cipher_rig.h"
#include "common/byte_sink.h"
#include "common/run_on_threads.h"

namespace morv {
namespace {

using test::cipherKeys;
using test::CipherRig;

// The draws of a small generator of its own, the same for every file that starts it afresh.
struct SteadyRandom {
  std::uint32_t state = 12345;
  double operator()() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 16777216.0;
  }
};

std::string textOf(std::size_t length, bool eightBits) {
  std::string text(length, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>((i * 131 + 7) % (eightBits ? 256 : 128));
  }
  return text;
}

// A file as the one-file form makes it (`shared` none) or from the shared draws, from a fresh
// copy of the warmed-up generator either way; with `pad` the plaintext gets its pad text first.
struct Encrypted {
  std::string file;
  CipherRun run;
};

Encrypted encryptWith(CipherRig& rig, const std::string& plaintext, bool pad, SharedDraws* shared) {
  rig.warmUp();
  StringSink sink;
  EncryptedFileWriter writer(sink, rig.keys);
  writer.writeHeader("");
  SteadyRandom random;
  const RandomDraw draw = [&random] { return random(); };
  const SecretText padded = pad ? withPadText(plaintext, draw) : SecretText(plaintext);
  CipherTools tools = rig.tools();
  tools.shared = shared;
  NullCipherObserver silent;
  const CipherRun run = encryptText(padded.view(), tools, writer, silent, draw);
  return {std::string(sink.bytes()), run};
}

std::string decryptWith(CipherRig& rig, const std::string& file, SharedDraws* shared) {
  rig.warmUp();
  StringSink sink;
  CipherTools tools = rig.tools();
  tools.shared = shared;
  NullCipherObserver silent;
  decryptFile(file, scanStart(checkHeader(file), rig.keys), tools, sink, silent);
  return std::string(sink.bytes());
}

struct Length {
  std::size_t bytes;
  bool pad;
};

// Every length class: empty, shorter than a block, one short of a block, exactly blocks, completed
// exactly by the last block's CR LF CR LF, the largest plaintext, and padded the empty one and the
// largest. In an order that makes the shared draws grow, and then read what they hold.
std::vector<Length> lengthsFor(std::size_t block) {
  return {{0, false},
          {1, false},
          {block - 1, false},
          {block, false},
          {10000, false},
          {3 * block, false},
          {3 * block - 4, false},
          {0, true},
          {10000, true},
          {10000 / block * block, false}};
}

// Each file from the shared draws holds the bytes of the one-file form, encrypted and decrypted,
// for printable and binary bodies of 8 and 7 bits and block sizes whose bit count is or is not a
// multiple of the alteration's four, with the fill after every count of blocks a printable body
// meets.
TEST(SharedDraws, EveryFileHoldsTheBytesOfTheOneFileForm) {
  for (const int blockSize : {16, 17, 100, 1000}) {
    for (const bool printable : {true, false}) {
      for (const bool eightBits : {true, false}) {
        SCOPED_TRACE(std::to_string(blockSize) + (printable ? " printable" : " binary") +
                     (eightBits ? " 8" : " 7"));
        CipherRig rig(cipherKeys(blockSize, printable, eightBits));
        SharedDraws encrypting(rig.keys, rig.generator, true);
        SharedDraws decrypting(rig.keys, rig.generator, false);
        for (const Length& length : lengthsFor(static_cast<std::size_t>(blockSize))) {
          SCOPED_TRACE(std::to_string(length.bytes) + (length.pad ? " padded" : ""));
          const std::string plaintext = textOf(length.bytes, eightBits);
          const Encrypted alone = encryptWith(rig, plaintext, length.pad, nullptr);
          const Encrypted shared = encryptWith(rig, plaintext, length.pad, &encrypting);
          EXPECT_TRUE(shared.file == alone.file);
          EXPECT_EQ(shared.run.blocks, alone.run.blocks);
          EXPECT_EQ(shared.run.flipValuesAboveOne, alone.run.flipValuesAboveOne);
          const std::string decrypted = decryptWith(rig, alone.file, nullptr);
          EXPECT_TRUE(decryptWith(rig, alone.file, &decrypting) == decrypted);
          if (!length.pad && eightBits) {
            EXPECT_TRUE(decrypted.starts_with(plaintext));
          }
        }
      }
    }
  }
}

// Draws bounded to two blocks: a longer file draws its own steps, with the same bytes, and a file
// that fits still reads the shared ones.
TEST(SharedDraws, AFileBeyondTheBoundDrawsItsOwnSteps) {
  CipherRig rig(cipherKeys(16, true, true));
  // Two blocks' slots, with room for their flags and fill but not for a third block's slots.
  constexpr std::size_t kTwoBlocks = 2 * 16 * 8 * (4 * sizeof(std::int16_t) + 1) + 200;
  SharedDraws encrypting(rig.keys, rig.generator, true, kTwoBlocks);
  SharedDraws decrypting(rig.keys, rig.generator, false, kTwoBlocks);
  for (const std::size_t length : {std::size_t{100}, std::size_t{20}, std::size_t{40}}) {
    SCOPED_TRACE(length);
    const std::string plaintext = textOf(length, true);
    const Encrypted alone = encryptWith(rig, plaintext, false, nullptr);
    EXPECT_TRUE(encryptWith(rig, plaintext, false, &encrypting).file == alone.file);
    EXPECT_TRUE(decryptWith(rig, alone.file, &decrypting) == decryptWith(rig, alone.file, nullptr));
  }
  EXPECT_TRUE(encrypting.reach(2, true));
  EXPECT_FALSE(encrypting.reach(3, true));
}

// Threads that ask at once for draws of different lengths each get the bytes of the one-file form.
TEST(SharedDraws, ThreadsGrowingTheDrawsAtOnceEachGetTheirFile) {
  CipherRig rig(cipherKeys(16, true, true));
  SharedDraws encrypting(rig.keys, rig.generator, true);
  constexpr std::size_t kFiles = 24;
  std::vector<std::string> alone(kFiles);
  for (std::size_t i = 0; i < kFiles; ++i) {
    alone[i] = encryptWith(rig, textOf(i * 401, true), false, nullptr).file;
  }
  std::vector<std::string> shared(kFiles);
  std::deque<CipherRig> rigs;
  for (int thread = 0; thread < 6; ++thread) rigs.emplace_back(rig.keys);
  runOnThreads(kFiles, rigs.size(), [&](std::size_t index, std::size_t thread) {
    shared[kFiles - 1 - index] =
        encryptWith(rigs[thread], textOf((kFiles - 1 - index) * 401, true), false, &encrypting)
            .file;
  });
  for (std::size_t i = 0; i < kFiles; ++i) EXPECT_TRUE(shared[i] == alone[i]) << i;
}

}  // namespace
}  // namespace morv

#include "cipher/file_cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cipher/encrypted_file.h"
#include "cipher_rig.h"
#include "common/failure.h"
#include "generator/warm_up.h"
#include "keys/key_file.h"
#include "support/expect_failure.h"
#include "support/vectors.h"

namespace morv {
namespace {

using test::cipherKeys;
using test::CipherRig;

// Draws the values in order, then fails the test when asked for more.
struct ScriptedDraws {
  std::vector<double> values;
  std::size_t next = 0;
  double operator()() {
    if (next >= values.size()) {
      ADD_FAILURE() << "more draws than scripted";
      return 0;
    }
    return values[next++];
  }
};

std::string sampleText(std::size_t length, bool eightBits) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    const auto value = (i * 131 + i * i * 7 + 3) % 256;
    text += static_cast<char>(eightBits ? value : value % 128);
  }
  return text;
}

TEST(FileCipher, RoundTripsInEveryFormAndBlockSize) {
  for (const int blockSize : {16, 17, 100, 1000}) {
    for (const bool printable : {true, false}) {
      for (const bool eightBits : {true, false}) {
        SCOPED_TRACE(testing::Message() << blockSize << (printable ? " printable " : " binary ")
                                        << (eightBits ? 8 : 7));
        CipherRig rig(cipherKeys(blockSize, printable, eightBits));
        const std::string text = sampleText(2500, eightBits);
        const std::string decrypted = rig.decrypt(rig.encrypt(text));
        // What was enciphered: the text, and when it does not fill whole blocks its last block
        // completed by CR LF CR LF and pad characters (drawn as "N" here).
        const auto size = static_cast<std::size_t>(blockSize);
        std::string enciphered = text;
        if (text.size() % size != 0) {
          enciphered += "\r\n\r\n";
          enciphered.resize((text.size() / size + 1) * size, 'N');
        }
        ASSERT_TRUE(decrypted.starts_with(enciphered));
        // Printable files with fill of two blocks of digits give one meaningless block more.
        const std::size_t extra = decrypted.size() - enciphered.size();
        EXPECT_TRUE(extra == 0 || (printable && extra == size)) << extra;
        EXPECT_EQ(rig.run.flipValuesAboveOne, 0);
      }
    }
  }
}

TEST(FileCipher, PadTextDrawsLengthsAndCharactersInOrder) {
  ScriptedDraws draws;
  draws.values = {0.01};                                  // prefix length INT(0.68) + 10
  draws.values.insert(draws.values.end(), 10, 0.5);       // "N"
  draws.values.insert(draws.values.end(), {0.25, 0.25});  // suffix length INT(0.5 x 34) + 10
  draws.values.insert(draws.values.end(), 27, 0.0);       // blanks
  EXPECT_EQ(withPadText("P", std::ref(draws)),
            std::string(10, 'N') + "\r\n\r\nP\r\n\r\n" + std::string(27, ' '));
  EXPECT_EQ(draws.next, draws.values.size());

  // The longest pad: 77 characters each side, the highest character "}".
  const SecretText longest = withPadText("", [] { return 0.9999; });
  EXPECT_EQ(longest, std::string(77, '}') + "\r\n\r\n\r\n\r\n" + std::string(77, '}'));
}

TEST(FileCipher, PadCharactersRoundHalvesToEven) {
  EXPECT_EQ(padCharacter(0), ' ');
  EXPECT_EQ(padCharacter(0.5), 'N');  // 78.5
  EXPECT_EQ(padCharacter(0.9999), '}');
}

TEST(FileCipher, BlockScreensCountDownAndTheLastBlockIsCompleted) {
  const struct {
    std::size_t bytes;
    std::vector<std::int64_t> shown;  // -1 for "Working On Last Block"
    std::size_t padDraws;
  } cases[] = {
      {32, {3, 2}, 0},   {20, {2, -1}, 8}, {28, {2, -1}, 0},
      {30, {2, -1}, 14}, {0, {}, 0},       {5, {-1}, 7},
  };
  for (const auto& c : cases) {
    CipherRig rig(cipherKeys(16, true, true));
    StringSink sink;
    EncryptedFileWriter writer(sink, rig.keys);
    std::size_t draws = 0;
    encryptText(std::string(c.bytes, 't'), rig.tools(), writer, rig.observer, [&] {
      ++draws;
      return 0.5;
    });
    std::vector<std::int64_t> shown;
    for (const auto& [phase, number] : rig.observer.seen) {
      if (phase == CipherPhase::EncryptBlockStarts) shown.push_back(number);
      if (phase == CipherPhase::EncryptLastBlockStarts) shown.push_back(-1);
    }
    EXPECT_EQ(shown, c.shown) << c.bytes;
    EXPECT_EQ(draws, c.padDraws) << c.bytes;
  }
}

// The steps counted for a text are those its encryption takes: after it, the generator stands
// where the warmed-up one stands after that many steps, and not after one fewer.
TEST(FileCipher, EncryptionStepsAreTheStepsItTakes) {
  const struct {
    int blockSize;
    bool printable;
    bool eightBits;
    std::size_t length;
    std::uint64_t steps;
  } cases[] = {
      {16, true, true, 0, 0},
      {16, true, true, 32, 256},       // two whole blocks: their digits end a line, no fill
      {16, true, true, 20, 256},       // 4 left, with CR LF CR LF a block
      {16, true, true, 13, 128 + 16},  // 13 and CR LF CR LF, cut at the block's end
      {16, true, true, 16, 128 + 16},  // 32 digits: 16 fill pairs end the line
      {16, false, true, 16, 128},      // a binary body has no fill
      {100, true, false, 250, 2'100 + 20},
      {923, true, true, kPlaintextMaxBytes + kMostPadBytes, 88'608 + 28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.blockSize << " " << c.length);
    CipherRig rig(cipherKeys(c.blockSize, c.printable, c.eightBits));
    EXPECT_EQ(encryptionSteps(c.length, rig.keys), c.steps);
    rig.encrypt(sampleText(c.length, c.eightBits));
    const ChaosGenerator after = rig.generator;
    rig.warmUp();
    for (std::uint64_t i = 0; i + 1 < c.steps; ++i) rig.generator.step();
    if (c.steps > 0) {
      EXPECT_FALSE(rig.generator.X() == after.X() && rig.generator.Y() == after.Y() &&
                   rig.generator.Z() == after.Z());
      rig.generator.step();
    }
    EXPECT_TRUE(rig.generator.X() == after.X() && rig.generator.Y() == after.Y() &&
                rig.generator.Z() == after.Z());
  }
}

// The most of a key set is the most over every length a file may encipher, pad text included.
TEST(FileCipher, MostFileStepsAreTheMostOfAnyLength) {
  for (const int blockSize : {16, 17, 333, 923, 1000}) {
    for (const bool printable : {true, false}) {
      SCOPED_TRACE(testing::Message() << blockSize << (printable ? " printable" : " binary"));
      const KeySet keys = cipherKeys(blockSize, printable, true);
      std::uint64_t most = 0;
      for (std::size_t length = 0; length <= kPlaintextMaxBytes + kMostPadBytes; ++length) {
        most = std::max(most, encryptionSteps(length, keys));
      }
      EXPECT_EQ(mostFileSteps(keys), most);
    }
  }
  // The longest plaintext in the most pad text is 10,162 bytes: at 1000-byte blocks 11 blocks
  // and 8 fill pairs, at 923-byte blocks 12 blocks (11,076 bytes) and 28 fill pairs.
  EXPECT_EQ(mostFileSteps(cipherKeys(1000, true, true)), 88'008U);
  EXPECT_EQ(mostFileSteps(cipherKeys(923, true, true)), 88'636U);
}

TEST(FileCipher, DecryptionShowsTheProgressNumberOfEachBlock) {
  CipherRig rig(cipherKeys(16, false, true));
  const std::string file = rig.encrypt(std::string(32, 'p'));  // 58 bytes, blocks end at 39, 55
  rig.observer.seen.clear();
  rig.decrypt(file);
  std::vector<std::int64_t> shown;
  for (const auto& [phase, number] : rig.observer.seen) {
    if (phase == CipherPhase::DecryptBlockStarts) shown.push_back(number);
  }
  EXPECT_EQ(shown, (std::vector<std::int64_t>{58 - 39 + 20, 58 - 55 + 20}));
}

TEST(FileCipher, RefusesTextAndFilesTheKeysCannotTakeBeforeWritingAnything) {
  KeySet seven = cipherKeys(16, true, false);
  const std::string text = std::string("ab\xC8", 3) + "more text";
  const std::string eightBits =
      "Byte 3 of the plaintext is 200: with 7 bits only bytes below 128 can be enciphered, so this "
      "file needs 8 bits";
  EXPECT_PROBLEM(encryptProblem(text, seven), FailureKind::NeedsEightBits, eightBits);
  EXPECT_EQ(encryptProblem(text, cipherKeys(16, true, true)), std::nullopt);
  EXPECT_PROBLEM(encryptProblem("x", cipherKeys(16.5, true, true)), FailureKind::BadBlockSize,
                 "Block Size 16.5 is not a whole number of bytes from 1 to 1023");

  CipherRig rig(seven);
  StringSink sink;
  EncryptedFileWriter writer(sink, rig.keys);
  writer.writeHeader("message");
  EXPECT_FAILURE(encryptText(text, rig.tools(), writer, rig.observer, [] { return 0.5; }),
                 FailureKind::NeedsEightBits, eightBits);
  EXPECT_EQ(sink.bytes(), "");
  EXPECT_TRUE(rig.observer.seen.empty());

  // A 7-bit file whose first block holds a pair above 7F, and a file beyond the length limit.
  std::string file = rig.encrypt(std::string(32, 's'));
  file[23] = '8';  // the first digit of the body: a 7-bit unit starts with 0 to 7
  StringSink output;
  EXPECT_FAILURE(decryptFile(file, 20, rig.tools(), output, rig.observer), FailureKind::WrongKeys,
                 "Block 1 holds the value 139, which no file enciphered with 7 bits can hold: the "
                 "keys do not fit this file");
  EXPECT_EQ(output.bytes(), "");
  const std::string huge(32768, '0');
  EXPECT_PROBLEM(decryptProblem(huge, 1, cipherKeys(16, true, true)), FailureKind::TooLarge,
                 "The encrypted file is longer than 32,767 bytes, more than this program can read");
  EXPECT_EQ(decryptProblem(std::string(32767, '0'), 1, cipherKeys(16, true, true)), std::nullopt);
}

// The known-answer files: every encrypted file comes out byte for byte from its key file,
// plaintext and message, and every decrypted file from its encrypted file.

// The offset of the first difference, or the shorter length when one is a prefix of the other.
std::size_t firstDifference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

#define EXPECT_SAME_BYTES(actual, expected)                            \
  EXPECT_TRUE((actual) == (expected))                                  \
      << "lengths " << (actual).size() << " and " << (expected).size() \
      << ", first difference at offset " << firstDifference((actual), (expected))

// The last `count` pairs of the body: the tail fill when the file has one.
std::vector<double> lastPairs(const std::string& file, std::size_t count) {
  std::string digits;
  const auto body = file.substr(static_cast<std::size_t>(checkHeader(file).marker) + 21);
  for (const char c : body) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) digits += c;
  }
  std::vector<double> values;
  for (std::size_t j = digits.size() - 2 * count; j < digits.size(); j += 2) {
    values.push_back(hexPairValue(digits[j], digits[j + 1]));
  }
  return values;
}

TEST(CipherVectors, EveryFileComesOutToTheByteBothWays) {
  auto set = test::loadVectors();
  for (test::Vector* v : set.all()) {
    SCOPED_TRACE(v->name());
    v->ignore({"check", "stream_raw", "stream_int_paged"});
    KeySet keys = parseKeyFile(v->file(".key")).keys;
    const KeySet exact = v->keys();
    ASSERT_EQ(keys.M, exact.M);
    ASSERT_EQ(keys.X, exact.X);
    ASSERT_EQ(keys.BlockSize, exact.BlockSize);
    ASSERT_EQ(keys.Printable, exact.Printable);
    ASSERT_EQ(keys.Bits, exact.Bits);
    test::CipherRig rig(keys);
    EXPECT_EQ(warmUpCount(rig.keys), v->number("warm_up_steps"));

    const std::string plain = v->file(".plain");
    ASSERT_EQ(plain.size(), v->number("plaintext_bytes"));
    const std::string encrypted = rig.encrypt(plain, v->text("message"));
    EXPECT_SAME_BYTES(encrypted, v->file(".enc"));
    EXPECT_EQ(rig.run.blocks, v->number("blocks_enciphered"));
    const std::vector<double> fill = v->numbers("tail_fill_values");
    EXPECT_EQ(lastPairs(encrypted, fill.size()), fill);
    // Only the last vector's keys fold Y to M or more, once.
    const bool lossy = v->name() == "v5_m1e15_py8";
    EXPECT_EQ(rig.run.flipValuesAboveOne, lossy ? 1 : 0);

    const std::string decrypted = rig.decrypt(v->file(".enc"));
    EXPECT_SAME_BYTES(decrypted, v->file(".dec"));
    EXPECT_EQ(rig.run.blocks, v->number("decrypt_blocks"));
    EXPECT_EQ(rig.run.flipValuesAboveOne, lossy ? 1 : 0);
    const std::string enciphered = plain + v->text("enciphered_text_is_plain_plus");
    EXPECT_EQ(decrypted == enciphered, v->flag("decrypt_equals_enciphered"));
    EXPECT_EQ(decrypted.starts_with(plain), v->flag("decrypt_starts_with_plaintext"));
    if (lossy) {
      // The flip value of 2 set one bit to 0: the only byte that does not come back.
      ASSERT_EQ(decrypted.size(), plain.size());
      EXPECT_EQ(firstDifference(decrypted, plain), 3508u);
      EXPECT_EQ(decrypted.substr(3509), plain.substr(3509));
      EXPECT_EQ(static_cast<unsigned char>(plain[3508]), 0xFF);
      EXPECT_EQ(static_cast<unsigned char>(decrypted[3508]), 0xF7);
    }
  }
}

}  // namespace
}  // namespace morv

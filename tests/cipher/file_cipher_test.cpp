#include "cipher/file_cipher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cipher_rig.h"
#include "common/failure.h"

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
  EXPECT_EQ(encryptProblem(text, seven),
            "Byte 3 of the plaintext is 200: with 7 bits only bytes below 128 can be enciphered, "
            "so this file needs 8 bits");
  EXPECT_EQ(encryptProblem(text, cipherKeys(16, true, true)), std::nullopt);
  EXPECT_EQ(encryptProblem("x", cipherKeys(16.5, true, true)),
            "Block Size 16.5 is not a whole number of bytes from 1 to 1023");

  CipherRig rig(seven);
  StringSink sink;
  EncryptedFileWriter writer(sink, rig.keys);
  writer.writeHeader("message");
  EXPECT_THROW(encryptText(text, rig.tools(), writer, rig.observer, [] { return 0.5; }), Failure);
  EXPECT_EQ(sink.bytes(), "");
  EXPECT_TRUE(rig.observer.seen.empty());

  // A 7-bit file whose first block holds a pair above 7F, and a file beyond the length limit.
  std::string file = rig.encrypt(std::string(32, 's'));
  file[23] = '8';  // the first digit of the body: a 7-bit unit starts with 0 to 7
  StringSink output;
  EXPECT_THROW(decryptFile(file, 20, rig.tools(), output, rig.observer), Failure);
  EXPECT_EQ(output.bytes(), "");
  const std::string huge(32768, '0');
  EXPECT_EQ(decryptProblem(huge, 1, cipherKeys(16, true, true)),
            encryptedFileSizeProblem(huge.size()));
  EXPECT_EQ(decryptProblem(std::string(32767, '0'), 1, cipherKeys(16, true, true)), std::nullopt);
}

}  // namespace
}  // namespace morv

#include "cipher/encrypted_file_info.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cipher/file_cipher.h"
#include "cipher_rig.h"
#include "support/expect_failure.h"
#include "text/report_numbers.h"

namespace morv {
namespace {

using test::cipherKeys;
using test::CipherRig;

std::string textOf(std::size_t length, bool eightBits) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    const auto value = (i * 97 + i * i * 13 + 5) % 256;
    text += static_cast<char>(eightBits ? value : value % 128);
  }
  return text;
}

// Draws that vary, so that the pad text is of many lengths.
struct SteppedDraws {
  double next = 0.1;
  double operator()() {
    next += 0.377;
    if (next >= 1) next -= 1;
    return next;
  }
};

// Whatever keys write, they read without a word: every length class (empty, within a block,
// whole blocks, the largest plaintext), padded or not, printable or binary, 7 or 8 bits, block
// sizes around the three end bytes and the 64 digits of a line, and messages that look like the
// body or like the header.
TEST(WrongKeys, NoFileTheKeysWroteIsTakenForAnotherKeysFile) {
  SteppedDraws draws;
  // One of them, in turn, for each file.
  constexpr const char* kMessages[] = {"", "Notes 2026 ABCDEF 0123", "({*})ab Morvathelin"};
  std::size_t messageIndex = 0;
  for (const int blockSize : {1, 2, 3, 4, 16, 31, 32, 33, 47, 64, 100, 999, 1000, 1023}) {
    const auto size = static_cast<std::size_t>(blockSize);
    const std::set<std::size_t> lengths = {0, 1, size - 1, size, size + 1, 2 * size + 3, 10000};
    for (const bool printable : {true, false}) {
      for (const bool eightBits : {true, false}) {
        CipherRig rig(cipherKeys(blockSize, printable, eightBits));
        for (const std::size_t length : lengths) {
          for (const bool pad : {false, true}) {
            const char* const message = kMessages[messageIndex++ % std::size(kMessages)];
            SCOPED_TRACE(testing::Message()
                         << blockSize << (printable ? " printable " : " binary ")
                         << (eightBits ? 8 : 7) << " bits, " << length << " bytes"
                         << (pad ? " padded" : "") << ", message '" << message << "'");
            std::string text = textOf(length, eightBits);
            if (pad) text = withPadText(text, [&] { return draws(); });
            EXPECT_EQ(wrongKeysProblem(rig.encrypt(text, message), rig.keys), std::nullopt);
          }
        }
      }
    }
  }
}

// A body that no block count of the keys gives: binary bodies that are no whole number of their
// blocks, printable bodies of fewer digits than a block or of a length the tail fill never ends
// on. Bodies that such blocks could make pass, whatever keys wrote them.
TEST(WrongKeys, BodiesTheKeysBlocksCannotMakeAreTold) {
  const struct {
    int writtenBlock;
    std::size_t length;
    bool printable;
    int readBlock;
    bool told;
  } cases[] = {
      {100, 300, false, 16, true},   // 300 bytes are no whole number of 16-byte blocks
      {100, 300, false, 50, false},  // but of 50-byte ones
      {100, 300, false, 1, false},
      {3, 3, false, 2, true},       // the end item's three bytes do not count
      {16, 16, true, 1000, true},   // one line of 64 digits, no block of 2,000
      {16, 192, true, 100, true},   // 384 digits: 1 block of 200 ends on 256, 2 on 448
      {16, 128, true, 100, false},  // 256 digits
      {16, 0, true, 1000, false},   // an empty body is any keys'
      {1000, 1000, true, 16, false},
      {17, 98, true, 16, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.writtenBlock << " -> " << c.readBlock << ", " << c.length
                                    << (c.printable ? " printable" : " binary"));
    CipherRig writer(cipherKeys(c.writtenBlock, c.printable, true));
    const std::string file = writer.encrypt(textOf(c.length, true));
    const KeySet reader = cipherKeys(c.readBlock, c.printable, true);
    const auto problem = wrongKeysProblem(file, reader);
    if (c.told) {
      EXPECT_PROBLEM(problem, FailureKind::WrongKeys,
                     "these keys make blocks of " +
                         groupedDigits(static_cast<std::uint64_t>(c.readBlock)) +
                         " bytes; this file's body is not made of such blocks: wrong key file?");
    } else {
      EXPECT_EQ(problem, std::nullopt);
    }
  }
}

}  // namespace
}  // namespace morv

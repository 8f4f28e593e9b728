#include "cipher/encrypted_file_info.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "cipher/file_cipher.h"
#include "cipher_rig.h"
#include "support/expect_failure.h"
#include "support/vectors.h"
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

// Every known answer is seen for what the writer made of it: the message, the form the keys
// chose, two digits for every enciphered unit and tail fill pair (or a byte for each unit), the
// end item.
TEST(EncryptedFileInfo, EveryVectorIsSeenForWhatItsWriterMadeOfIt) {
  auto set = test::loadVectors();
  for (test::Vector* v : set.all()) {
    SCOPED_TRACE(v->name());
    v->ignore({"check", "decrypt_blocks", "decrypt_equals_enciphered",
               "decrypt_starts_with_plaintext", "enciphered_text_is_plain_plus", "plaintext_bytes",
               "stream_int_paged", "stream_raw", "warm_up_steps"});
    const KeySet keys = v->keys();
    const std::string file = v->file(".enc");
    const EncryptedFileInfo found = inspectEncryptedFile(file);
    const auto units = static_cast<std::size_t>(v->number("blocks_enciphered") * keys.BlockSize);
    const std::size_t fills = v->numbers("tail_fill_values").size();
    const std::string message = v->text("message");
    ASSERT_TRUE(found.header.valid());
    EXPECT_EQ(found.message, message.empty() ? std::nullopt : std::optional(message));
    EXPECT_FALSE(found.messageHoldsHeaderText);
    EXPECT_EQ(found.form, keys.printable() ? BodyForm::Printable : BodyForm::Binary);
    if (keys.printable()) {
      EXPECT_EQ(found.hexDigits, 2 * (units + fills));
    } else {
      EXPECT_EQ(found.bodyBytes, units);
    }
    EXPECT_TRUE(found.endPresent);
    EXPECT_EQ(found.size, file.size());
    EXPECT_TRUE(found.withinSizeLimit());
  }
}

TEST(EncryptedFileInfo, MessagesLookalikesCutFilesAndOtherFiles) {
  const std::string header = " ({*})\r\n Morvathelin\r\n ";
  const struct {
    std::string file;
    bool valid;
    std::optional<std::string> message;
    bool holdsHeaderText;
    BodyForm form;
    std::size_t bodyBytes;
    std::size_t hexDigits;
    bool endPresent;
  } cases[] = {
      // An empty body: the leading blank, then the end item.
      {header + " \r\n", true, std::nullopt, false, BodyForm::Empty, 0, 0, true},
      {"hi\r\n" + header + "0A1B2C3D  \r\n", true, "hi", false, BodyForm::Printable, 9, 8, true},
      {"a ({*}) b\r\n" + header + " \r\n", true, "a ({*}) b", true, BodyForm::Empty, 0, 0, true},
      {"Morvathelin notes\r\n" + header + " \r\n", true, "Morvathelin notes", true, BodyForm::Empty,
       0, 0, true},
      {"({*})\r\n" + header + " \r\n", true, "({*})", true, BodyForm::Empty, 0, 0, true},
      // Cut short: in the body, right after the header, in the header.
      {"hi\r\n" + header + "0A1B2C", true, "hi", false, BodyForm::Printable, 6, 6, false},
      {header, true, std::nullopt, false, BodyForm::Empty, 0, 0, false},
      {" ({*})\r\n Morv", false, std::nullopt, false, BodyForm::Empty, 0, 0, false},
      // Bytes that no printable body holds, lower-case digits among them; line ends and blanks
      // between the digits are the printable form's own.
      {header + std::string("\0\xFF\r\n \r\n", 7), true, std::nullopt, false, BodyForm::Binary, 4,
       0, true},
      {header + "0a1b \r\n", true, std::nullopt, false, BodyForm::Binary, 4, 0, true},
      {header + "0A\r\n 1B \r\n", true, std::nullopt, false, BodyForm::Printable, 7, 4, true},
      {"", false, std::nullopt, false, BodyForm::Empty, 0, 0, false},
      {"Dear Sir,\r\nthe ({*}) is broken.\r\n", false, std::nullopt, false, BodyForm::Empty, 0, 0,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const EncryptedFileInfo found = inspectEncryptedFile(c.file);
    EXPECT_EQ(found.header.valid(), c.valid);
    EXPECT_EQ(found.message, c.message);
    EXPECT_EQ(found.messageHoldsHeaderText, c.holdsHeaderText);
    EXPECT_EQ(found.form, c.form);
    EXPECT_EQ(found.bodyBytes, c.bodyBytes);
    EXPECT_EQ(found.hexDigits, c.hexDigits);
    EXPECT_EQ(found.endPresent, c.endPresent);
    EXPECT_EQ(found.size, c.file.size());
  }
}

}  // namespace
}  // namespace morv

/*
 * Checks how an encrypted file is laid out when written and how it is read back. The first tests
 * drive the writer in its order of calls, header, units, then finish, and compare the bytes in the
 * sink. The later ones look for the header in such text, derive from it where the scan begins, and
 * cut the body into blocks. All positions in the expected values count from 1, with 0 for
 * something not found, so the numbers in one test can be carried into the next.
 */
#include "cipher/encrypted_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "cipher_rig.h"
#include "common/failure.h"
#include "support/expect_failure.h"

namespace morv {
namespace {

using test::cipherKeys;
using test::CipherRig;

// 23 bytes, so a body without a message line starts at position 24. The marker begins at 2 and the
// name at 10, with its last letter at 20; the positions and scan starts expected below rest on
// these.
constexpr std::string_view kHeader = " ({*})\r\n Morvathelin\r\n ";

// The shape of a file: 'H' for an uppercase hexadecimal digit, '_' for a blank, 'r' and 'n' for
// CR and LF, anything else as itself.
std::string layoutOf(std::string_view text) {
  // Lowercase hexadecimal letters stay as they are, so a writer that produced them would not match
  // a layout of 'H'.
  std::string layout;
  for (const char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) {
      layout += 'H';
    } else if (c == ' ') {
      layout += '_';
    } else if (c == '\r') {
      layout += 'r';
    } else if (c == '\n') {
      layout += 'n';
    } else {
      layout += c;
    }
  }
  return layout;
}

std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Values wrap after 255: unitsFrom(240, 17) ends with 255, 0.
std::vector<std::uint8_t> unitsFrom(int first, int count) {
  std::vector<std::uint8_t> units;
  for (int i = 0; i < count; ++i) units.push_back(static_cast<std::uint8_t>((first + i) % 256));
  return units;
}

// The printable body after the header for these units, with the tail fill and the end item; also
// checks that the fill took one generator step per pair.
std::string printableBody(const std::vector<std::uint8_t>& units, int fillPairs) {
  // The block size plays no part in the layout here, since the units are handed to the writer
  // directly, in one call.
  CipherRig rig(cipherKeys(16, true, true));
  StringSink sink;
  EncryptedFileWriter writer(sink, rig.keys);
  writer.writeHeader("");
  writer.writeUnits(units);
  // The copy has to be taken before finish, which advances the rig's generator. Stepping the copy
  // once per expected pair must then bring both to the same X and Z; a fill that drew one step
  // more or less would leave them apart.
  ChaosGenerator expected = rig.generator;
  writer.finish(rig.generator);
  for (int i = 0; i < fillPairs; ++i) expected.step();
  EXPECT_EQ(rig.generator.X(), expected.X());
  EXPECT_EQ(rig.generator.Z(), expected.Z());
  // The count includes the fill digits: 17 units give 34 digits and 15 fill pairs add 30, which
  // makes 64.
  EXPECT_EQ(writer.digitCount() % 64, 0);
  EXPECT_TRUE(sink.bytes().starts_with(kHeader));
  return std::string(sink.bytes().substr(kHeader.size()));
}

// Negative values count down from 256: -86 gives 170, which is AA. Whatever lies above the low
// byte is lost, so 256, -256 and the smallest integer all give 00.
TEST(EncryptedFileWriter, HexPairsAreTheLowByteOfTheTwosComplement) {
  const struct {
    std::int32_t value;
    const char* pair;
  } cases[] = {
      {0, "00"},    {5, "05"},  {127, "7F"},  {255, "FF"},
      {256, "00"},  {-1, "FF"}, {-256, "00"}, {std::numeric_limits<std::int32_t>::min(), "00"},
      {0xAB, "AB"}, {-86, "AA"}};
  for (const auto& c : cases) {
    const auto pair = hexPair(c.value);
    EXPECT_EQ(std::string(pair.data(), 2), c.pair) << c.value;
  }
}

// Reading stops at the first character that is no digit: "5:" is 5, while ":5" has no leading
// digit and is 0. This matters because the printable scan also keeps the codes between '9' and
// 'A', so such pairs can reach this function.
TEST(EncryptedFileWriter, HexPairsReadByTheirLeadingDigits) {
  const struct {
    const char* pair;
    int value;
  } cases[] = {{"0A", 10}, {"FF", 255}, {"5:", 5}, {":5", 0}, {"@@", 0}, {"7F", 127}, {"G1", 0}};
  for (const auto& c : cases) EXPECT_EQ(hexPairValue(c.pair[0], c.pair[1]), c.value) << c.pair;
}

TEST(EncryptedFileWriter, SixteenPairsAndSixteenFillPairsMakeOneLineOf74) {
  const std::string body = printableBody(unitsFrom(0, 16), 16);
  EXPECT_EQ(layoutOf(body), repeat("HHHHHHHH_", 8) + "_rn");
  EXPECT_EQ(body.substr(0, 35), "00010203 04050607 08090A0B 0C0D0E0F");
}

// The fill carries on the grouping of the units: after the lone 00 of the 17th unit, three fill
// pairs complete that group of eight digits.
TEST(EncryptedFileWriter, SeventeenPairsLeaveFifteenFillPairsInTheirGroups) {
  const std::string body = printableBody(unitsFrom(240, 17), 15);
  EXPECT_EQ(layoutOf(body), repeat("HHHHHHHH_", 8) + "_rn");
  EXPECT_EQ(body.substr(0, 38), "F0F1F2F3 F4F5F6F7 F8F9FAFB FCFDFEFF 00");
}

// Here the units themselves reach the 64th digit, so it is followed by a line end and the blank
// that opens the next line, and no fill is drawn. The end item then adds its own blank, hence two.
// When fill pairs complete the line, as in the two tests above, a blank follows the 64th digit
// instead.
TEST(EncryptedFileWriter, ThirtyTwoPairsEndTheLineAndLeaveALineOfTwoBlanks) {
  const std::string body = printableBody(unitsFrom(0, 32), 0);
  EXPECT_EQ(layoutOf(body), repeat("HHHHHHHH_", 7) + "HHHHHHHHrn" + "__rn");
}

TEST(EncryptedFileWriter, DigitCountRunsAcrossBlocks) {
  // Two blocks of 3 units: the blank after the 8th digit falls inside the second block.
  CipherRig rig(cipherKeys(3, true, true));
  StringSink sink;
  EncryptedFileWriter writer(sink, rig.keys);
  // A count restarted for each block would see only six digits twice and never put the blank
  // between 04 and 05.
  writer.writeUnits(unitsFrom(1, 3));
  writer.writeUnits(unitsFrom(4, 3));
  EXPECT_EQ(writer.digitCount(), 12);
  writer.finish(rig.generator);
  EXPECT_EQ(sink.bytes().substr(0, 13), "01020304 0506");
}

TEST(EncryptedFileWriter, AnEmptyBodyIsFollowedByTheEndItem) {
  for (const bool printable : {true, false}) {
    CipherRig rig(cipherKeys(16, printable, true));
    // Zero digits already make a whole number of lines, so the printable form draws no fill and
    // both forms give the same file.
    EXPECT_EQ(rig.encrypt(""), std::string(kHeader) + " \r\n");
    EXPECT_EQ(rig.run.blocks, 0);
  }
}

TEST(EncryptedFileWriter, TheBinaryFileOfThirtyTwoBytesIs58Bytes) {
  CipherRig rig(cipherKeys(16, false, true));
  const std::string file = rig.encrypt(std::string(32, '\r'));
  // 23 bytes of header, 32 of body and 3 of end item; the end item therefore starts at offset 55.
  ASSERT_EQ(file.size(), 58u);
  EXPECT_TRUE(file.starts_with(kHeader));
  EXPECT_EQ(file.substr(55), " \r\n");
  const HeaderCheck header = checkHeader(file);
  EXPECT_EQ(header.firstMarker, 2);
  EXPECT_EQ(header.firstName, 10);
  // Binary units go out raw, line ends and end-of-file codes included.
  StringSink sink;
  EncryptedFileWriter writer(sink, rig.keys);
  writer.writeUnits(std::vector<std::uint8_t>{10, 13, 26, 0, 255});
  writer.finish(rig.generator);
  // The length is given because the text holds a zero byte, at which a plain C string would end.
  EXPECT_EQ(sink.bytes(), std::string("\n\r\x1A\0\xFF \r\n", 8));
}

TEST(EncryptedFileWriter, MessagesAreCutTo78Characters) {
  const std::string s78(78, 'm');
  const struct {
    std::string message;
    std::string firstLine;
  } cases[] = {{s78, s78 + "\r\n"},
               {s78 + std::string(22, 'x'), s78 + "\r\n"},
               {"", ""},
               {"hello ", "hello \r\n"}};
  // Only the message is cut, at 78 characters; its line end comes on top. An empty message writes
  // no line at all, and a trailing blank is kept.
  for (const auto& c : cases) {
    CipherRig rig(cipherKeys(16, true, true));
    StringSink sink;
    EncryptedFileWriter writer(sink, rig.keys);
    writer.writeHeader(c.message);
    writer.finish(rig.generator);
    EXPECT_EQ(sink.bytes(), c.firstLine + std::string(kHeader) + " \r\n") << c.message;
  }
}

TEST(HeaderCheck, FindsTheMarkerAndTheNameEightApart) {
  const struct {
    std::string file;
    // marker is set only where a name starts eight positions after a marker: five characters, CR,
    // LF and a blank. It can differ from firstMarker, as when a message holds a marker of its own:
    // 3 is then the first one, but 13 is the one with the name at 21.
    std::int64_t firstMarker, firstName, marker;
  } cases[] = {
      {std::string(kHeader) + "00 \r\n", 2, 10, 2},
      {"note\r\n" + std::string(kHeader), 8, 16, 8},
      {" ({*})\n Morvathelin\n ", 2, 9, 0},  // line feeds alone: 7 apart
      {"", 0, 0, 0},
      {" ({*})\r\n", 2, 0, 0},
      {" Morvathelin\r\n", 0, 2, 0},
      // A message holding the marker or the name: the marker line followed by the
      // identification line is found all the same.
      {"a ({*}) b\r\n" + std::string(kHeader), 3, 21, 13},
      {"Morvathelin\r\n" + std::string(kHeader), 15, 1, 15},
      // A message that spells the whole header decides by the first rule, as before.
      {"({*})\r\n Morvathelin\r\n" + std::string(kHeader), 1, 9, 1},
  };
  for (const auto& c : cases) {
    const HeaderCheck header = checkHeader(c.file);
    EXPECT_EQ(header.firstMarker, c.firstMarker) << c.file;
    EXPECT_EQ(header.firstName, c.firstName) << c.file;
    EXPECT_EQ(header.marker, c.marker) << c.file;
  }
}

TEST(HeaderCheck, TheScanStartsAtTheNamesLastLetterOrAtTheForcedStart) {
  const HeaderCheck valid = checkHeader(std::string(kHeader));
  // The marker at 2 puts the name at 10, and its 11 letters end at 20. Without a valid header the
  // start depends on the form: 1 for printable keys, -2 for binary ones.
  EXPECT_EQ(scanStart(valid, cipherKeys(16, true, true)), 20);
  EXPECT_EQ(scanStart(valid, cipherKeys(16, false, true)), 20);
  const HeaderCheck none = checkHeader("nothing here");
  EXPECT_EQ(scanStart(none, cipherKeys(16, true, true)), 1);
  EXPECT_EQ(scanStart(none, cipherKeys(16, false, true)), -2);
}

TEST(HeaderCheck, MessagesHoldingTheMarkerOrTheNameStillDecrypt) {
  for (const char* message :
       {"keep ({*}) safe", "from Morvathelin", " ({*})", "({*})Morvathelin"}) {
    CipherRig rig(cipherKeys(16, true, true));
    const std::string text = "twenty-eight bytes of text!!";
    const std::string file = rig.encrypt(text, message);
    EXPECT_TRUE(checkHeader(file).valid()) << message;
    // The 28 bytes and the two line ends expected after them fill two blocks of 16.
    EXPECT_TRUE(rig.decrypt(file).starts_with(text + "\r\n\r\n")) << message;
  }
}

std::vector<FoundBlock> blocksOf(std::string_view file, std::int64_t start, const KeySet& keys,
                                 std::vector<std::string>& texts) {
  std::vector<FoundBlock> blocks;
  scanBlocks(file, start, keys, [&](const FoundBlock& block) {
    // Texts are appended, so each caller passes an empty vector.
    texts.emplace_back(block.text);
    blocks.push_back(block);
  });
  return blocks;
}

TEST(ScanBlocks, PrintableKeepsCodes48To70AndDropsThePartialBlock) {
  // Body from position 24: '0' 'a' '1' 'B' ':' '9' ' ' '7' ' ' CR LF '5' -> kept 0 1 B : 9 7 5.
  const std::string file = std::string(kHeader) + "0a1B:9 7 \r\n5";
  const auto length = static_cast<std::int64_t>(file.size());
  ASSERT_EQ(length, 35);
  std::vector<std::string> texts;
  // Starting at 20 does no harm to a printable scan: the last letter of the name, the line end and
  // the blank all lie outside the kept codes.
  const auto blocks = blocksOf(file, 20, cipherKeys(1, true, true), texts);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(texts, (std::vector<std::string>{"01", "B:", "97"}));
  // The progress number: the length less the position that completed the block, plus the start.
  EXPECT_EQ(blocks[0].progress, 35 - 26 + 20);
  EXPECT_EQ(blocks[1].progress, 35 - 28 + 20);
  EXPECT_EQ(blocks[2].progress, 35 - 31 + 20);
  EXPECT_EQ(blocks[2].number, 3);
}

TEST(ScanBlocks, AForcedPrintableScanTakesTheMessageDigitsToo) {
  std::vector<std::string> texts;
  // A block of 2 takes four digits. 'c' and 'd' lie above code 70 and are skipped, so the block is
  // complete at position 8.
  const auto blocks = blocksOf("AB cd 12\r\n", 1, cipherKeys(2, true, true), texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"AB12"}));
  EXPECT_EQ(blocks[0].progress, 10 - 8 + 1);
}

TEST(ScanBlocks, BinaryCountsEveryByteAndTheEndItemFormsBlocksOfThreeOrLess) {
  // A binary scan takes its first byte four positions after the start: 20 leads to 24, just past
  // the header.
  const std::string file = std::string(kHeader) + "abcdef" + " \r\n";  // body 24..29, end 30..32
  const struct {
    int blockSize;
    std::vector<std::string> texts;
    std::int64_t lastProgress;
  } cases[] = {
      {3, {"abc", "def", " \r\n"}, 32 - 32 + 20},
      {1, {"a", "b", "c", "d", "e", "f", " ", "\r", "\n"}, 20},
      {4, {"abcd", "ef \r"}, 32 - 31 + 20},  // the last byte is dropped
      {9, {"abcdef \r\n"}, 20},
      {10, {}, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> texts;
    const auto blocks = blocksOf(file, 20, cipherKeys(c.blockSize, false, true), texts);
    EXPECT_EQ(texts, c.texts) << c.blockSize;
    // With blocks of 10 the nine bytes complete none, so there is no last progress to compare.
    if (!blocks.empty()) {
      EXPECT_EQ(blocks.back().progress, c.lastProgress) << c.blockSize;
    }
  }
}

TEST(ScanBlocks, AForcedBinaryScanStartsAtTheSecondByte) {
  std::vector<std::string> texts;
  // The forced start of -2 plus four is position 2, so 'x' is left out. The start also enters the
  // progress number, which is why that may be negative.
  const auto blocks = blocksOf("xyzw", -2, cipherKeys(3, false, true), texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"yzw"}));
  EXPECT_EQ(blocks[0].progress, 4 - 4 - 2);
}

TEST(ScanBlocks, APrintableTailFillOfTwoBlocksOfDigitsIsOneMoreBlock) {
  const struct {
    int blockSize;
    int bytes;
    int blocks;
  } cases[] = {{16, 16, 2}, {17, 17, 1}, {16, 32, 2}, {3, 3, 10}};
  // The reader cannot tell fill from body, so it finds as many blocks as the 64 digits hold. For 3
  // bytes in blocks of 3, 64 / 6 gives 10 blocks and four digits are dropped; for 17 in blocks of
  // 17, the 30 fill digits fall short of the 34 a second block needs.
  for (const auto& c : cases) {
    CipherRig rig(cipherKeys(c.blockSize, true, true));
    const std::string text(static_cast<std::size_t>(c.bytes), 'q');
    const std::string decrypted = rig.decrypt(rig.encrypt(text));
    EXPECT_EQ(rig.run.blocks, c.blocks) << c.blockSize;
    EXPECT_EQ(decrypted.size(), static_cast<std::size_t>(c.blocks * c.blockSize));
    EXPECT_TRUE(decrypted.starts_with(text));
  }
}

TEST(EncryptedFileChecks, RefuseWhatCannotBeRead) {
  // The limit is inclusive: 32,767 bytes pass and one more is refused.
  EXPECT_EQ(encryptedFileSizeProblem(32767), std::nullopt);
  EXPECT_PROBLEM(encryptedFileSizeProblem(32768), FailureKind::TooLarge,
                 "The encrypted file is longer than 32,767 bytes, more than this program can read");

  // With 7 bits, no block value above 127; 8-bit keys take any.
  const std::string printable = std::string(kHeader) + "7F00 \r\n7F80 \r\n";
  // The literal is split because a 'd' right after \x80 would be read as part of the hexadecimal
  // escape.
  const std::string binary = std::string(kHeader) +
                             "ab\x80"
                             "d \r\n";
  EXPECT_PROBLEM(sevenBitBodyProblem(printable, 20, cipherKeys(1, true, false)),
                 FailureKind::WrongKeys,
                 "Block 4 holds the value 128, which no file enciphered with 7 bits can hold: the "
                 "keys do not fit this file");
  EXPECT_EQ(sevenBitBodyProblem(printable, 20, cipherKeys(1, true, true)), std::nullopt);
  // Only complete blocks are checked: with blocks of 3, the values 7F 00 7F form the first and the
  // lone 80 is dropped. In the same way, the seven binary bytes below make no block of 8.
  EXPECT_EQ(sevenBitBodyProblem(printable, 20, cipherKeys(3, true, false)), std::nullopt);
  EXPECT_PROBLEM(sevenBitBodyProblem(binary, 20, cipherKeys(2, false, false)),
                 FailureKind::WrongKeys,
                 "Block 2 holds the value 128, which no file enciphered with 7 bits can hold: the "
                 "keys do not fit this file");
  EXPECT_EQ(sevenBitBodyProblem(binary, 20, cipherKeys(8, false, false)), std::nullopt);
  // A block size with a fraction fails as a bad block size, before the value 128 in the body can
  // be blamed on the keys.
  EXPECT_FAILURE(sevenBitBodyProblem(binary, 20, cipherKeys(2.5, false, false)),
                 FailureKind::BadBlockSize,
                 "Block Size 2.5 is not a whole number of bytes from 1 to 1023");
}

}  // namespace
}  // namespace morv

#include "keys/key_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>

#include "support/expect_failure.h"
#include "support/key_file_builder.h"
#include "support/key_sets.h"

namespace morv {
namespace {

std::string vectorFile(const std::string& name) {
  std::ifstream in(std::string(MORV_VECTORS) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(KeyFile, WritesTheThirteenLinesToTheByte) {
  EXPECT_EQ(formatKeyFile("v1: suggested keys, block 16, printable, 8 bits", test::suggestedKeys()),
            vectorFile("v1_b16_py8.key"));
  KeySet k = test::suggestedKeys();
  k.M = -0.25;
  k.X = 1e15;
  k.Printable = "N";
  const std::string file(formatKeyFile("", k).view());
  EXPECT_EQ(file.substr(0, 2), "\r\n");
  EXPECT_NE(file.find("\"Key   M     = \",-.25\r\n"), std::string::npos);
  EXPECT_NE(file.find("\"Key   X     = \",1D+15\r\n"), std::string::npos);
  EXPECT_NE(file.find("\"Printable   = \",\"N\"\r\n"), std::string::npos);
  EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
}

// The other tests build their key files with the builder: it must write the golden file too.
TEST(KeyFile, BuilderOfTheTestsWritesTheGoldenFile) {
  EXPECT_EQ(
      test::KeyFileBuilder(test::suggestedKeys(), "v1: suggested keys, block 16, printable, 8 bits")
          .text(),
      vectorFile("v1_b16_py8.key"));
}

TEST(KeyFile, ReadsEveryVectorKeyFile) {
  for (const char* name :
       {"v1_b16_py8", "v2_b17_py7", "v3_b100_pn8", "v4_b1000_pn7", "v5_m1e15_py8"}) {
    const std::string bytes = vectorFile(std::string(name) + ".key");
    const KeyFileContents read = parseKeyFile(bytes);
    EXPECT_EQ(formatKeyFile(read.comment, read.keys), bytes) << name;
  }
  const KeyFileContents v1 = parseKeyFile(vectorFile("v1_b16_py8.key"));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(v1.keys.B), 0x40055566cf41f213ULL);
  EXPECT_EQ(v1.keys.Printable, "Y");
  EXPECT_EQ(v1.keys.Bits, "8");
}

TEST(KeyFile, RoundTripKeepsKeysOfAtMost15DigitsBitForBit) {
  KeySet k = test::suggestedKeys();
  const double values[] = {0.1,
                           1.0 / 3.0 /* rounded to 15 digits below */,
                           123456789012345.0,
                           1.5e-15,
                           9.99999999999999e300,
                           -2.718281828459045,
                           4.9e-324,
                           1e22};
  for (double v : values) {
    k.D = v;
    const KeySet back = parseKeyFile(formatKeyFile(" , comment, \"quoted\"", k)).keys;
    if (v == 1.0 / 3.0 || v == -2.718281828459045) {
      EXPECT_NE(back.D, v);  // more than 15 digits: comes back as its 15-digit rounding
      EXPECT_EQ(parseKeyFile(formatKeyFile("", back)).keys.D, back.D);
    } else {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(back.D), std::bit_cast<std::uint64_t>(v)) << v;
    }
  }
  EXPECT_EQ(parseKeyFile(formatKeyFile("  leading, and, commas", k)).comment,
            "  leading, and, commas");
}

// Next to the largest double the 15-digit text rounds beyond the range; such keys must still be
// written so that the file loads back, and keys a little further in keep their 15-digit text.
TEST(KeyFile, KeysNextToTheLargestDoubleLoadBack) {
  const double largest = std::numeric_limits<double>::max();
  const struct {
    double value;
    std::string text;
  } cases[] = {{largest, "1.7976931348623157D+308"},
               {-largest, "-1.7976931348623157D+308"},
               {std::nextafter(largest, 0.0), "1.7976931348623155D+308"},
               {1.79769313486231e308, "1.79769313486231D+308"}};
  KeySet k = test::suggestedKeys();
  for (const auto& c : cases) {
    k.X = c.value;
    const std::string file(formatKeyFile("", k).view());
    EXPECT_NE(file.find("\"Key   X     = \"," + c.text + "\r\n"), std::string::npos) << file;
    EXPECT_EQ(parseKeyFile(file).keys.X, c.value) << c.text;
  }
}

TEST(KeyFile, ReaderTakesItemsTheOldWay) {
  using test::KeyLine;
  KeySet written = test::suggestedKeys();
  written.Begin = 0;
  written.BlockSize = 5;
  const std::string file =
      test::KeyFileBuilder(written, "comment")
          .line(KeyLine::M, "anything,12abc")  // an unquoted label; the number's tail is ignored
          .item(KeyLine::O, "  abc")           // not a number: 0
          .item(KeyLine::R, "")                // empty item: 0
          .line(KeyLine::B, "\"B\",1 2")  // a label is not compared; the item ends at the blank
          .item(KeyLine::D, "&H10")
          .item(KeyLine::X, "1D3")
          .item(KeyLine::Y, "-5e-1")
          .item(KeyLine::Printable, "\"maybe, yes\"")
          .item(KeyLine::Bits, " 9 ")
          .text();
  const KeySet k = parseKeyFile(file).keys;
  EXPECT_EQ(k.M, 12);
  EXPECT_EQ(k.O, 0);
  EXPECT_EQ(k.R, 0);
  EXPECT_EQ(k.B, 1);
  EXPECT_EQ(k.D, 16);
  EXPECT_EQ(k.X, 1000);
  EXPECT_EQ(k.Y, -0.5);
  EXPECT_EQ(k.Begin, 0);
  EXPECT_EQ(k.BlockSize, 5);
  EXPECT_EQ(k.Printable, "maybe, yes");
  EXPECT_EQ(k.Bits, "9");
}

TEST(KeyFile, ShortFileIsAFailure) {
  const std::string full = vectorFile("v1_b16_py8.key");
  const std::size_t lastLine = full.rfind("\"Bits");
  for (const std::string& cut : {std::string(), full.substr(0, 9), full.substr(0, lastLine)}) {
    EXPECT_FAILURE(parseKeyFile(cut), FailureKind::InputPastEnd, kInputPastEnd) << cut.size();
  }
  EXPECT_NO_THROW(parseKeyFile(full.substr(0, full.size() - 2)));  // no last line end
}

// A file picked by mistake (a picture, a log) is refused as too large rather than read as a key
// file that ends early; the limit itself still loads.
TEST(KeyFile, FileOverTheLimitIsTooLarge) {
  const std::string file = vectorFile("v1_b16_py8.key");
  const std::string atLimit = file + std::string(kKeyFileMaxBytes - file.size(), 'x');
  EXPECT_NO_THROW(parseKeyFile(atLimit));
  EXPECT_FAILURE(parseKeyFile(atLimit + "x"), FailureKind::TooLarge,
                 "File too large for a key file (over 65536 bytes)");
}

// The readers of files the user names refuse what is not laid out as a key file, by a kind of its
// own; a file too large stays too large.
TEST(KeyFile, LaidOutReaderRefusesWhatIsNoKeyFile) {
  const std::string suggested = test::KeyFileBuilder(test::suggestedKeys()).text();
  const struct {
    std::string bytes;
    const char* problem;
  } cases[] = {
      {"", "it is empty"},
      {test::KeyFileBuilder(test::suggestedKeys()).endAfter(11).text(),
       "line 13 (Bits) is missing; expected a label and a value such as \"Bits 7/8    = \",\"8\""},
      {suggested + "more\r\n",
       "line 14 is not blank; nothing may follow the 13 lines of a key file"},
  };
  for (const auto& c : cases) {
    EXPECT_PROBLEM(keyFileLayoutProblem(c.bytes), FailureKind::NotAKeyFile, c.problem);
    EXPECT_FAILURE(parseLaidOutKeyFile(c.bytes), FailureKind::NotAKeyFile,
                   std::string("not a key file: ") + c.problem);
  }
  EXPECT_EQ(keyFileLayoutProblem(suggested), std::nullopt);
  EXPECT_FAILURE(parseLaidOutKeyFile(suggested + std::string(kKeyFileMaxBytes, ' ')),
                 FailureKind::TooLarge, "File too large for a key file (over 65536 bytes)");
}

// The key and its line are named; the value only where it is no secret (Block Size).
TEST(KeyFile, NumberBeyondTheDoubleRangeIsAFailureNamingTheKey) {
  using test::KeyLine;
  const struct {
    KeyLine line;
    const char* item;
    const char* failure;
  } cases[] = {{KeyLine::X, "1D400", "key X (line 7): beyond the range of a double: Overflow"},
               {KeyLine::M, "-1e999x", "key M (line 2): beyond the range of a double: Overflow"},
               {KeyLine::Begin, "1e999", "Begin (line 10): beyond the range of a double: Overflow"},
               {KeyLine::BlockSize, "1e999",
                "Block Size 1e999 (line 11): beyond the range of a double: Overflow"}};
  for (const auto& c : cases) {
    const std::string file =
        test::KeyFileBuilder(test::suggestedKeys()).item(c.line, c.item).text();
    EXPECT_FAILURE(parseKeyFile(file), FailureKind::Overflow, c.failure) << c.item;
  }
}

}  // namespace
}  // namespace morv

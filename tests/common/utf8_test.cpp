#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace morv {
namespace {

// One U+FFFD for each byte that begins no well-formed character, by the rule that tells the
// characters apart everywhere else; what follows a sequence cut short is a character again.
TEST(Utf8, StrayBytesAreReplacedOneByOne) {
  const std::string kMark = "\xEF\xBF\xBD";
  const struct {
    std::string text;
    std::string replaced;
  } cases[] = {
      {"", ""},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"bad\xFF", "bad" + kMark},
      {"\xE6\x97x", kMark + kMark + "x"},
      {"\xC0\xAF", kMark + kMark},                          // an overlong '/'
      {"\xED\xA0\x80", kMark + kMark + kMark},              // a surrogate
      {"\xF4\x90\x80\x80", kMark + kMark + kMark + kMark},  // beyond U+10FFFF
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withStrayBytesReplaced(c.text), c.replaced) << c.text;
    EXPECT_TRUE(isWellFormedUtf8(withStrayBytesReplaced(c.text)));
  }
}

// Every code point but the surrogates is written as the one character the reader reads back, at
// each boundary of the lengths.
TEST(Utf8, CodePointsAreWrittenAsTheCharacterTheReaderReads) {
  const struct {
    char32_t codePoint;
    std::string bytes;
  } cases[] = {
      {U'\0', std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x2014, "\xE2\x80\x94"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8Of(c.codePoint), c.bytes) << std::hex << static_cast<unsigned>(c.codePoint);
    const auto read = firstUtf8Character(c.bytes);
    ASSERT_TRUE(read.has_value()) << std::hex << static_cast<unsigned>(c.codePoint);
    EXPECT_EQ(read->codePoint, c.codePoint);
    EXPECT_EQ(read->length, c.bytes.size());
  }
}

}  // namespace
}  // namespace morv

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

}  // namespace
}  // namespace morv

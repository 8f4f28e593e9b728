#include "terminal/terminal_input.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <deque>
#include <string>
#include <string_view>

#include "display/key_text.h"

namespace morv {
namespace {

// The character set of the calling thread for the life of the object.
class ScopedCharacterSet final {
 public:
  explicit ScopedCharacterSet(const char* name)
      : locale_(::newlocale(LC_CTYPE_MASK, name, nullptr)) {
    EXPECT_NE(locale_, locale_t{}) << name;
    old_ = ::uselocale(locale_);
  }
  ~ScopedCharacterSet() {
    ::uselocale(old_);
    ::freelocale(locale_);
  }
  ScopedCharacterSet(const ScopedCharacterSet&) = delete;
  ScopedCharacterSet& operator=(const ScopedCharacterSet&) = delete;

 private:
  locale_t locale_;
  locale_t old_{};
};

// The keys for the bytes, as one string of single-byte keys (Enter as \r).
std::string keysFor(std::string_view bytes) {
  InputDecoder decoder;
  std::deque<KeyText> keys;
  for (const char byte : bytes) decoder.push(static_cast<unsigned char>(byte), keys);
  std::string text;
  for (const KeyText& key : keys) {
    EXPECT_EQ(key.size(), 1u);
    text += key;
  }
  return text;
}

// Nothing that follows a byte the character set cannot decode may be lost, however many keys
// arrive at once; what cannot become a code page byte becomes '?'.
TEST(InputDecoder, KeepsEveryKeyAfterABadByte) {
  const struct {
    const char* characterSet;
    std::string_view bytes;
    std::string_view keys;
  } cases[] = {
      // "5", e acute, "7", Enter, "8", Enter: in the C character set each byte of the e is none.
      {"C",
       "5\xC3\xA9"
       "7\r8\r",
       "5??7\r8\r"},
      {"C.UTF-8",
       "5\xC3\xA9"
       "7\r8\r",
       "5\x82"
       "7\r8\r"},
      // A character the code page has no byte for, as in a name typed in Japanese.
      {"C.UTF-8", "\xE6\x97\xA5\xE6\x9C\xAC.txt", "??.txt"},
      // A stray byte, a lead byte cut short by the next key, a stray continuation byte.
      {"C.UTF-8",
       "1\xFF"
       "2",
       "1?2"},
      {"C.UTF-8",
       "\xE6\x97"
       "3\r",
       "?3\r"},
      {"C.UTF-8",
       "\x80"
       "4",
       "?4"},
      {"C.UTF-8", "\xC3\xC3\xA9", "?\x82"},
      // Control keys come through; code 0 gives no key; DEL and Ctrl-H are Backspace.
      {"C.UTF-8", std::string_view("\x1B\t\n\x7F\x08\x00x", 7), "\x1B\t\r\x08\x08x"},
  };
  for (const auto& c : cases) {
    const ScopedCharacterSet set(c.characterSet);
    EXPECT_EQ(keysFor(c.bytes), c.keys)
        << c.characterSet << " " << ::testing::PrintToString(c.bytes);
  }
}

TEST(InputDecoder, ACharacterLeftIncompleteWaitsThenFlushesAsTheStandIn) {
  const ScopedCharacterSet set("C.UTF-8");
  InputDecoder decoder;
  std::deque<KeyText> keys;
  decoder.push(0xC3, keys);
  EXPECT_TRUE(keys.empty());
  decoder.push(0xA9, keys);  // its second byte came with a later read
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys.back(), "\x82");
  decoder.push(0xE2, keys);
  decoder.flush(keys);  // a function key came next
  decoder.flush(keys);  // nothing left
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys.back(), "?");
}

}  // namespace
}  // namespace morv

// The known-answer files: every encrypted file comes out byte for byte from its key file,
// plaintext and message, and every decrypted file from its encrypted file.

#include <gtest/gtest.h>

#include <string>

#include "cipher/encrypted_file.h"
#include "cipher/file_cipher.h"
#include "cipher_rig.h"
#include "generator/warm_up.h"
#include "keys/key_file.h"
#include "support/vectors.h"

namespace morv {
namespace {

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

#include "common/wipe.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace morv {
namespace {

// The bytes are looked at where the string kept them, after the guard has gone and before the
// string gives its buffer back.
TEST(WipeOnExit, EveryByteOfTheBufferIsZeroWhenTheGuardGoes) {
  const struct {
    std::size_t written;
    std::size_t kept;
    bool leftByThrow;
  } cases[] = {
      {5, 5, false},      // held inside the string object itself
      {300, 300, false},  // on the heap
      {300, 4, false},    // cut shorter: the old bytes stay beyond the size
      {300, 300, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.written << " bytes, " << c.kept << " kept");
    std::string secret(c.written, 's');
    secret.resize(c.kept);
    const char* const bytes = secret.data();
    const std::size_t capacity = secret.capacity();
    try {
      const WipeOnExit wipe(secret);
      if (c.leftByThrow) throw std::runtime_error("left early");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(secret.data(), bytes);
    EXPECT_TRUE(secret.empty());
    EXPECT_EQ(std::string(bytes, capacity), std::string(capacity, '\0'));
  }
}

}  // namespace
}  // namespace morv

#include "common/secret_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace morv {
namespace {

// The rooms given back are wiped where nothing can look at them any more (tests/e2e looks at the
// whole process); what can be seen here is the room a text keeps, and where a move leaves the
// bytes.
TEST(SecretText, ClearingWipesTheRoomItKeepsAndAMoveLeavesNothingBehind) {
  for (const std::size_t size : {std::size_t{5}, std::size_t{300}}) {
    SCOPED_TRACE(size);
    const std::string secret(size, 's');
    SecretText text(secret);
    text += "tail";
    EXPECT_EQ(text, secret + "tail");
    const char* const room = text.view().data();
    const std::size_t used = text.size();
    text.clear();
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(std::string(room, used), std::string(used, '\0'));

    // Short texts too stand in a room of their own, never inside the object.
    text += std::string_view(secret).substr(0, 5);
    const auto* const object = reinterpret_cast<const char*>(&text);
    EXPECT_FALSE(text.view().data() >= object && text.view().data() < object + sizeof text);
    EXPECT_EQ(text.view().data(), room);
    SecretText moved(std::move(text));
    EXPECT_EQ(moved.view().data(), room);
    EXPECT_TRUE(text.empty());  // NOLINT(bugprone-use-after-move): what a move leaves is the point
    EXPECT_EQ(moved.copy(), moved.view());
    EXPECT_NE(moved.copy().view().data(), room);
  }
}

// Room to read into: a text grown by resize is zeros where nothing was, and one cut keeps its room
// with the bytes cut off wiped, as clear() wipes them all.
TEST(SecretText, ResizingGrowsWithZerosAndWipesWhatItCuts) {
  SecretText text("secret");
  text.resize(9);
  EXPECT_EQ(text, std::string("secret\0\0\0", 9));
  text.data()[8] = '!';
  const char* const room = text.view().data();
  text.resize(2);
  EXPECT_EQ(text, "se");
  EXPECT_EQ(text.view().data(), room);
  EXPECT_EQ(std::string(room, 9), std::string("se\0\0\0\0\0\0\0", 9));
}

// A text that never took a room has none to wipe (its bytes stand at no address at all): a
// writer's buffer that is flushed empty, a stream never used.
TEST(SecretText, ATextWithoutARoomClearsAndResizesToNothing) {
  SecretText text;
  text.clear();
  text.resize(0);
  EXPECT_TRUE(text.empty());
  wipeBytes(nullptr, 0);
}

}  // namespace
}  // namespace morv

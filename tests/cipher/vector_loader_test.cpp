// The vectors loader of the tests: its JSON reader, and the check that fails a test which leaves
// an attribute of a vector it took unread.

#include "support/vectors.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace morv::test {
namespace {

TEST(VectorLoader, ReadsJsonValues) {
  const JsonValue root = parseJson(
      R"( {"t": "a\r\n\"\\\u0041", "n": -1.5e2, "list": [1, 2.25], "yes": true, "no": false,)"
      R"( "none": null, "inner": {"empty": []}} )");
  ASSERT_EQ(root.type, JsonValue::Type::Object);
  ASSERT_EQ(root.members.size(), 7u);
  EXPECT_EQ(root.members[0].second.text, "a\r\n\"\\A");
  EXPECT_EQ(root.members[1].second.number, -150);
  EXPECT_EQ(root.members[2].second.items[1].number, 2.25);
  EXPECT_TRUE(root.members[3].second.boolean);
  EXPECT_EQ(root.members[4].second.type, JsonValue::Type::Boolean);
  EXPECT_EQ(root.members[5].second.type, JsonValue::Type::Null);
  EXPECT_EQ(root.members[6].second.members[0].second.type, JsonValue::Type::Array);
  // Each text breaks one rule: no value, an unclosed object, a trailing comma, a missing colon, an
  // unclosed string, a second value after the first, a literal cut short.
  for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "\"open", "1 2", "tru"}) {
    EXPECT_THROW(parseJson(bad), std::runtime_error) << bad;
  }
}

TEST(VectorLoader, FailsTheTestForAnAttributeLeftUnread) {
  const JsonValue attributes = parseJson(R"({"a": 1, "b": {"c": "x", "d": true}, "e": [3]})");
  Vector v("t", ".", attributes);
  // Without this mark finish() would report nothing, as the untaken vector in the next test shows.
  v.markTaken();
  EXPECT_EQ(v.number("a"), 1);
  EXPECT_EQ(v.text("b.c"), "x");
  EXPECT_EQ(v.numbers("e"), std::vector<double>{3});
  // Reading b.c does not count for its sibling: each leaf of a nested object must be read under
  // its own dotted path.
  EXPECT_NONFATAL_FAILURE(v.finish(), "attribute b.d of vector t unused");
}

TEST(VectorLoader, IgnoredAttributesAndUntakenVectorsPass) {
  const JsonValue attributes = parseJson(R"({"a": 1, "b": {"c": "x", "d": true}, "bb": null})");
  Vector taken("t", ".", attributes);
  taken.markTaken();
  // Ignoring "b" covers b.c and b.d below it, but not "bb", which merely starts with the same
  // letter and is read on its own.
  taken.ignore({"b", "a"});
  EXPECT_TRUE(taken.isNull("bb"));
  taken.finish();
  Vector untaken("u", ".", attributes);
  untaken.finish();
  EXPECT_NONFATAL_FAILURE(taken.ignore({"x"}), "no attribute x to ignore");
}

TEST(VectorLoader, AMisspeltOrMistypedAttributeThrows) {
  const JsonValue attributes = parseJson(R"({"warm_up_steps": 32, "message": ""})");
  Vector v("t", ".", attributes);
  EXPECT_THROW(v.number("warm_up_step"), std::runtime_error);
  // The name exists here, but its value is a string, even if an empty one, so asking for a number
  // throws.
  EXPECT_THROW(v.number("message"), std::runtime_error);
  EXPECT_THROW(v.flag("warm_up_steps"), std::runtime_error);
}

}  // namespace
}  // namespace morv::test

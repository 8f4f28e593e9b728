// The vectors loader of the tests: how it reads JSON, and the check that fails a test which leaves
// an attribute of a vector it took unread.

#include "support/vectors.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace morv::test {
namespace {

TEST(VectorLoader, ReadsJsonValuesInFileOrder) {
  const JsonValue root = parseJson(
      R"( {"t": "a\r\n\"\\\u0041", "n": -1.5e2, "list": [1, 2.25], "yes": true, "no": false,)"
      R"( "none": null, "inner": {"empty": []}} )");
  ASSERT_TRUE(root.is_object());
  std::vector<std::string> names;
  for (const auto& [name, value] : root.items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"t", "n", "list", "yes", "no", "none", "inner"}));
  EXPECT_EQ(root["t"], "a\r\n\"\\A");
  EXPECT_EQ(root["n"].get<double>(), -150);
  EXPECT_EQ(root["list"][1].get<double>(), 2.25);
  EXPECT_EQ(root["yes"], true);
  EXPECT_TRUE(root["no"].is_boolean());
  EXPECT_TRUE(root["none"].is_null());
  EXPECT_TRUE(root["inner"]["empty"].is_array());
  // Besides broken syntax, the empty text and a second value after a complete one ("1 2") must be
  // refused too.
  for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "\"open", "1 2", "tru"}) {
    EXPECT_THROW(parseJson(bad), std::runtime_error) << bad;
  }
}

TEST(VectorLoader, FailsTheTestForAnAttributeLeftUnread) {
  const JsonValue attributes = parseJson(R"({"a": 1, "b": {"c": "x", "d": true}, "e": [3]})");
  Vector v("t", ".", attributes);
  // Without this call finish() would report nothing, as the untaken vector of the next test shows.
  v.markTaken();
  EXPECT_EQ(v.number("a"), 1);
  EXPECT_EQ(v.text("b.c"), "x");
  EXPECT_EQ(v.numbers("e"), std::vector<double>{3});
  // The macro accepts exactly one failure, so b.d must be the only attribute left over; the
  // destructor, running outside it, must not report b.d again.
  EXPECT_NONFATAL_FAILURE(v.finish(), "attribute b.d of vector t unused");
}

TEST(VectorLoader, IgnoredAttributesAndUntakenVectorsPass) {
  const JsonValue attributes = parseJson(R"({"a": 1, "b": {"c": "x", "d": true}, "bb": null})");
  Vector taken("t", ".", attributes);
  taken.markTaken();
  // Ignoring "b" covers b.c and b.d but not "bb", a separate path that the next line reads.
  taken.ignore({"b", "a"});
  EXPECT_TRUE(taken.isNull("bb"));
  taken.finish();
  Vector untaken("u", ".", attributes);
  untaken.finish();
  EXPECT_NONFATAL_FAILURE(taken.ignore({"x"}), "no attribute x to ignore");
}

TEST(VectorLoader, AMisspeltOrMistypedAttributeThrows) {
  const JsonValue attributes = parseJson(R"({"warm_up_steps": 32, "message": ""})");
  // This vector is not marked as taken, so the attributes it leaves unread add no failure when it
  // goes.
  Vector v("t", ".", attributes);
  EXPECT_THROW(v.number("warm_up_step"), std::runtime_error);
  EXPECT_THROW(v.number("message"), std::runtime_error);
  EXPECT_THROW(v.flag("warm_up_steps"), std::runtime_error);
}

}  // namespace
}  // namespace morv::test

#include "batch/json_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace morv {
namespace {

// What each string becomes between the quotes of a line, for a UTF-8 output and for one that is
// not: every control an escape of one form, the characters a terminal must not get as they are
// escaped, the rest as it is (or, beyond ASCII, escaped where the output is not UTF-8).
TEST(JsonLine, StringsCarryNoControlToTheTerminalAndGiveTheirTextBack) {
  const struct {
    std::string text;
    std::string utf8;
    std::string ascii;
  } cases[] = {
      {"plain caf\u00e9", "plain caf\u00e9", "plain caf\\u00e9"},
      {"q\"b\\s/", "q\\\"b\\\\s/", "q\\\"b\\\\s/"},
      // A backslash and an n are two characters, not a line end.
      {"\\n\\u0041", "\\\\n\\\\u0041", "\\\\n\\\\u0041"},
      {"a\nb\tc\rd\be\ff", "a\\u000ab\\u0009c\\u000dd\\u0008e\\u000cf",
       "a\\u000ab\\u0009c\\u000dd\\u0008e\\u000cf"},
      {"\x1b[2J\a\x01\x1f", "\\u001b[2J\\u0007\\u0001\\u001f", "\\u001b[2J\\u0007\\u0001\\u001f"},
      {"del\x7f", "del\\u007f", "del\\u007f"},
      {"csi\u009b", "csi\\u009b", "csi\\u009b"},
      {"rtl\u202eltr\u2066", "rtl\\u202eltr\\u2066", "rtl\\u202eltr\\u2066"},
      {"zw\u200bsp\u00ad", "zw\\u200bsp\\u00ad", "zw\\u200bsp\\u00ad"},
      {"lost\uFFFD", "lost\\ufffd", "lost\\ufffd"},
      {"\U0001F600 \U000E0041", "\U0001F600 \\udb40\\udc41", "\\ud83d\\ude00 \\udb40\\udc41"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Json value = {{"s", c.text}};
    const std::string utf8 = jsonLine(value, false);
    const std::string ascii = jsonLine(value, true);
    EXPECT_EQ(utf8, "{\"s\":\"" + c.utf8 + "\"}\n");
    EXPECT_EQ(ascii, "{\"s\":\"" + c.ascii + "\"}\n");
    EXPECT_EQ(Json::parse(utf8), value);
    EXPECT_EQ(Json::parse(ascii), value);
  }
}

// Keys keep the order they were set in, arrays and nested objects stay on the one line, and a
// stray byte that reached a string is U+FFFD rather than a failure.
TEST(JsonLine, KeysKeepTheirOrderOnOneLine) {
  Json value;
  value["z"] = 1;
  value["a"] = {{"y", nullptr}, {"b", true}};
  value["m"] = std::vector<std::uint64_t>{3, 2, 1};
  value["s"] = std::string("bad\xff");
  EXPECT_EQ(jsonLine(value, false),
            "{\"z\":1,\"a\":{\"y\":null,\"b\":true},\"m\":[3,2,1],\"s\":\"bad\\ufffd\"}\n");
}

TEST(JsonLine, WholeDoublesAreWrittenAsIntegers) {
  const struct {
    double value;
    std::string written;
  } cases[] = {
      {0, "0"},
      {2888, "2888"},
      {-3, "-3"},
      {0.5, "0.5"},
      {0.0188, "0.0188"},
      {1.25e-300, "1.25e-300"},
      {9007199254740991.0, "9007199254740991"},
      // From 2^53 on a double is no exact count: it stays a double.
      {9007199254740992.0, "9.007199254740992e+15"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonLine(jsonNumber(c.value), false), c.written + "\n") << c.value;
  }
}

}  // namespace
}  // namespace morv

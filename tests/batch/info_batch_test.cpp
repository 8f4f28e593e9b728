#include "batch/info_batch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/path_files.h"
#include "common/text_channel.h"
#include "support/batch_run.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

const std::string kVectors = MORV_VECTORS;

// One object for each line of `out`, which must end with a line end.
std::vector<nlohmann::json> jsonLines(const std::string& out) {
  EXPECT_TRUE(out.ends_with('\n')) << out;
  std::vector<nlohmann::json> objects;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    objects.push_back(nlohmann::json::parse(line));
    EXPECT_TRUE(objects.back().is_object()) << line;
  }
  return objects;
}

using test::BatchRun;
using test::runBatch;

TEST(InfoCommand, ABlockOfLinesForEachFileAndOneLineForFilesOfAnotherKind) {
  test::TempDir dir;
  const std::string v1 = kVectors + "/v1_b16_py8.enc";
  const std::string v3 = kVectors + "/v3_b100_pn8.enc";
  const std::string header = " ({*})\r\n Morvathelin\r\n ";
  const std::string letter = (dir.path() / "letter.txt").string();
  const std::string cut = (dir.path() / "cut.enc").string();
  const std::string big = (dir.path() / "big.enc").string();
  const std::string huge = (dir.path() / "huge.bin").string();
  dir.write("letter.txt", "Dear Sir,\r\n");
  // A quote, a backslash and a code page byte in the message; the file stops in its body.
  dir.write("cut.enc", "\"Caf\x82\" \\ ({*})\r\n" + header + "0A1B");
  dir.write("big.enc", header + std::string(40'000, 'A') + " \r\n");
  dir.write("huge.bin", header + std::string(kInfoReadBytes, 'A'));

  const BatchRun text = runBatch({"info", v1, letter, v3, cut, big, huge, "-"}, "plain text");
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.out,
            v1 +
                "\n"
                "  Header:    valid\n"
                "  Message:   \"Vector one: block size 16, printable, 8 bits\"\n"
                "  Body:      printable, 256 hexadecimal digits\n"
                "  End line:  present\n"
                "  Size:      366 bytes, within the 32,767-byte limit\n"
                "\n" +
                letter + ": not an encrypted file of this program (no valid header)\n\n" + v3 +
                "\n"
                "  Header:    valid\n"
                "  Message:   \"binary body follows\"\n"
                "  Body:      binary, 300 bytes\n"
                "  End line:  present\n"
                "  Size:      347 bytes, within the 32,767-byte limit\n"
                "\n" +
                cut +
                "\n"
                "  Header:    valid; the message holds the marker or the name too\n"
                "  Message:   \"\"Café\" \\ ({*})\"\n"
                "  Body:      printable, 4 hexadecimal digits\n"
                "  End line:  missing (the file may be cut short)\n"
                "  Size:      43 bytes, within the 32,767-byte limit\n"
                "\n" +
                big +
                "\n"
                "  Header:    valid\n"
                "  Message:   none\n"
                "  Body:      printable, 40,000 hexadecimal digits\n"
                "  End line:  present\n"
                "  Size:      40,026 bytes, over the 32,767-byte limit: too long to decrypt\n"
                "\n" +
                huge + ": not an encrypted file of this program (larger than 1,048,576 bytes)\n\n" +
                "standard input: not an encrypted file of this program (no valid header)\n");

  const BatchRun json = runBatch({"info", "--json", v1, letter, v3, cut, huge});
  EXPECT_EQ(json.status, 0);
  const std::vector<nlohmann::json> expected = {
      {{"file", v1},
       {"valid_header", true},
       {"message", "Vector one: block size 16, printable, 8 bits"},
       {"message_holds_header_text", false},
       {"body", "printable"},
       {"hex_digits", 256},
       {"body_bytes", 294},
       {"end_line", true},
       {"size", 366},
       {"within_limit", true}},
      {{"file", letter},
       {"valid_header", false},
       {"reason", "no valid header"},
       {"size", 11},
       {"within_limit", true}},
      {{"file", v3},
       {"valid_header", true},
       {"message", "binary body follows"},
       {"message_holds_header_text", false},
       {"body", "binary"},
       {"hex_digits", nullptr},
       {"body_bytes", 300},
       {"end_line", true},
       {"size", 347},
       {"within_limit", true}},
      {{"file", cut},
       {"valid_header", true},
       {"message", "\"Caf\u00e9\" \\ ({*})"},
       {"message_holds_header_text", true},
       {"body", "printable"},
       {"hex_digits", 4},
       {"body_bytes", 4},
       {"end_line", false},
       {"size", 43},
       {"within_limit", true}},
      {{"file", huge},
       {"valid_header", false},
       {"reason", "larger than 1,048,576 bytes"},
       {"size", nullptr},
       {"within_limit", false}},
  };
  EXPECT_EQ(jsonLines(json.out), expected);
}

// A file of another kind fails the run only when asked; a file that cannot be read always does,
// with its line on standard error, and with --json an object that names the failure too.
TEST(InfoCommand, OtherFilesFailOnlyWhenStrictAndUnreadableFilesAlways) {
  test::TempDir dir;
  const std::string v2 = kVectors + "/v2_b17_py7.enc";
  const std::string other = kVectors + "/v2_b17_py7.key";
  const std::string missing = (dir.path() / "missing.enc").string();
  EXPECT_EQ(runBatch({"info", other, v2}).status, 0);
  const BatchRun strict = runBatch({"info", v2, "--strict", other});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.err, "");
  EXPECT_NE(strict.out.find(other + ": not an encrypted file"), std::string::npos);

  const BatchRun unreadable = runBatch({"info", "--json", missing, v2});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err, "morvathelin: " + missing + ": No such file or directory\n");
  const std::vector<nlohmann::json> objects = jsonLines(unreadable.out);
  ASSERT_EQ(objects.size(), 2u) << unreadable.out;
  EXPECT_EQ(objects[0], (nlohmann::json{{"file", missing},
                                        {"error", missing + ": No such file or directory"}}));
  EXPECT_EQ(objects[1]["file"], v2);
  EXPECT_EQ(objects[1]["valid_header"], true);
  const BatchRun text = runBatch({"info", dir.path().string(), v2});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.err, "morvathelin: " + dir.path().string() + ": is a directory\n");
  EXPECT_TRUE(text.out.starts_with(v2 + "\n  Header:    valid\n")) << text.out;
}

// A name can forge a line or drive the terminal only if it reaches it as it is: the text lines
// show it quoted as a shell word, and the JSON escapes it and, for a name that is not UTF-8 and so
// fits no JSON string, gives its bytes in hexadecimal.
TEST(InfoCommand, NamesWithControlsOrStrayBytesAreQuotedAndTheJsonGivesTheBytesBack) {
  test::TempDir dir;
  const std::string d = dir.path().string() + "/";
  const struct {
    std::string name;
    std::string shown;     // after the folder
    std::string jsonFile;  // after the folder
  } cases[] = {
      {"plain caf\u00e9.enc", "plain caf\u00e9.enc", "plain caf\u00e9.enc"},
      {"evil\nx.enc", "evil'$'\\n''x.enc'", "evil\\u000ax.enc"},
      {"\x1b]0;owned\a.enc", "'$'\\033'']0;owned'$'\\a''.enc'", "\\u001b]0;owned\\u0007.enc"},
      {"rtl\u202egne.enc", "rtl'$'\\342\\200\\256''gne.enc'", "rtl\\u202egne.enc"},
      {"bad\xff.enc", "bad'$'\\377''.enc'", "bad\\ufffd.enc"},
      {"zero\u200bwidth.enc", "zero'$'\\342\\200\\213''width.enc'", "zero\\u200bwidth.enc"},
      {"back\\nslash.enc", "back\\nslash.enc", "back\\\\nslash.enc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jsonFile);
    dir.write(c.name, "Dear Sir,\r\n");
    const std::string path = d + c.name;
    const bool quoted = c.shown != c.name;
    const std::string shown = (quoted ? "'" : "") + d + c.shown;
    EXPECT_EQ(runBatch({"info", path}).out,
              shown + ": not an encrypted file of this program (no valid header)\n");

    std::string json = runBatch({"info", "--json", path}).out;
    const std::vector<nlohmann::json> objects = jsonLines(json);
    ASSERT_EQ(objects.size(), 1u) << json;
    const std::string bytesField = ",\"file_bytes\":\"";
    const std::size_t at = json.find(bytesField);
    const std::size_t stray = path.find('\xff');
    if (stray != std::string::npos) {
      ASSERT_NE(at, std::string::npos) << json;
      const std::string hex = objects[0].at("file_bytes");
      std::string bytes;
      for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
      }
      EXPECT_EQ(bytes, path);
      EXPECT_EQ(objects[0].at("file"), std::string(path).replace(stray, 1, "\uFFFD"));
      json.erase(at, bytesField.size() + hex.size() + 1);
    } else {
      EXPECT_EQ(at, std::string::npos) << json;
      EXPECT_EQ(objects[0].at("file"), path);
    }
    // The escapes as written are the point here: no control byte reaches the output raw.
    EXPECT_EQ(json, "{\"file\":\"" + d + c.jsonFile +
                        "\",\"valid_header\":false,\"reason\":\"no valid header\",\"size\":11,"
                        "\"within_limit\":true}\n");
  }
  const std::string missing = d + "gone\x1b[2J.enc";
  EXPECT_EQ(runBatch({"info", missing}).err,
            "morvathelin: '" + d + "gone'$'\\033''[2J.enc': No such file or directory\n");
}

// A message byte whose glyph ASCII lacks reaches a terminal that is not UTF-8 as '?', and JSON as
// an escape, never as UTF-8 bytes that such a terminal would show as other characters.
TEST(InfoCommand, GlyphsBeyondAsciiAreNotWrittenAsUtf8WhereTheOutputIsNot) {
  // Byte 130 is e with an acute accent in the code page, byte 7 a bell shown as a dot.
  const std::string file = "caf\x82\x07\r\n ({*})\r\n Morvathelin\r\n  \r\n";
  const struct {
    bool utf8;
    std::vector<std::string> args;
    std::string found;
  } cases[] = {
      {true, {"info", "-"}, "\"caf\xC3\xA9\xE2\x80\xA2\""},
      {false, {"info", "-"}, "\"caf??\""},
      {true, {"info", "--json", "-"}, "\"message\":\"caf\xC3\xA9\xE2\x80\xA2\""},
      {false, {"info", "--json", "-"}, "\"message\":\"caf\\u00e9\\u2022\""},
  };
  PathFiles files;
  for (const auto& c : cases) {
    StringInput in(file);
    StringOutput out;
    StringOutput err;
    bool (*const utf8)() = c.utf8 ? +[] { return true; } : +[] { return false; };
    BatchHost host{in, out, err, false, files, utf8};
    EXPECT_EQ(RunBatch(c.args, host), 0) << err.str();
    EXPECT_NE(out.str().find(c.found), std::string::npos) << out.str();
  }
}

}  // namespace
}  // namespace morv

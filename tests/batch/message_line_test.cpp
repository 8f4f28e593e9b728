// The message line of encrypt: UTF-8 in, code page 437 in the file, UTF-8 out of info.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "batch/batch.h"
#include "support/batch_run.h"
#include "support/file_probes.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

using test::allNamesIn;
using test::BatchRun;
using test::runBatch;

const std::string kKeys = std::string(MORV_VECTORS) + "/v1_b16_py8.key";
constexpr const char* kPlaintext = "A short letter.\r\n";

// The message line of an encrypted file: its bytes up to the first CR LF.
std::string messageLineOf(const std::string& file) { return file.substr(0, file.find("\r\n")); }

// What info --json tells of the message of the encrypted file on standard input.
nlohmann::json messageInfoOf(const std::string& file) {
  const BatchRun info = runBatch({"info", "--json", "-"}, file);
  EXPECT_EQ(info.status, 0) << info.err;
  return nlohmann::json::parse(info.out).at("message");
}

// A message the code page can hold is stored in its bytes and comes back from info as written,
// in the text form and in JSON: the menu's glyphs, each one byte.
TEST(MessageLine, AUtf8MessageIsStoredInCodePage437AndInfoGivesItBack) {
  const struct {
    std::string given;
    std::string stored;
  } cases[] = {
      {"Notes of May", "Notes of May"},
      {"Notes of May, caf\u00e9", "Notes of May, caf\x82"},
      {"\u00e4\u00f6\u00fc \u00c4\u00d6\u00dc \u00df \u00a3 \u00bd \u00b0",
       "\x84\x94\x81 \x8e\x99\x9a \xe1 \x9c \xab \xf8"},
      {"\u2554\u2550\u2557 \u2502\u2591\u2588 \u03c0 \u221e \u2264",
       "\xc9\xcd\xbb \xb3\xb0\xdb \xe3 \xec \xf3"},
      // A blank of the upper half (U+00A0, byte 255) is the code page's too.
      {"no\u00a0break", std::string("no\xff") + "break"},
  };
  for (const auto& c : cases) {
    const BatchRun encrypted =
        runBatch({"encrypt", "-k", kKeys, "--message", c.given, "-", "-"}, kPlaintext);
    ASSERT_EQ(encrypted.status, 0) << c.given << ": " << encrypted.err;
    EXPECT_EQ(encrypted.err, "") << c.given;
    EXPECT_EQ(messageLineOf(encrypted.out), c.stored) << c.given;
    EXPECT_EQ(messageInfoOf(encrypted.out), c.given);
    const BatchRun text = runBatch({"info", "-"}, encrypted.out);
    EXPECT_NE(text.out.find("  Message:   \"" + c.given + "\"\n"), std::string::npos) << text.out;
    // The file decrypts as any other.
    const BatchRun decrypted = runBatch({"decrypt", "-k", kKeys, "-", "-"}, encrypted.out);
    EXPECT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(decrypted.out.substr(0, 17), kPlaintext);
  }
}

// What would come back as another character is refused before anything is read or written: a
// character the code page lacks, a control code (which the menu's entry cannot type either, and
// whose glyph is not the character), a byte that is not UTF-8. Only what the line keeps counts.
TEST(MessageLine, WhatTheCodePageLacksIsRefusedWithoutForce) {
  const std::string seventyEight(78, 'x');
  const struct {
    std::string given;
    std::string reason;
  } cases[] = {
      {"Notes of May \u2014 caf\u00e9",
       "the message line is code page 437 text, which has no \u2014 (U+2014) (--force writes '?' "
       "in its place)"},
      {"\u20ac 5, \u201cquoted\u201d, \u20ac 6",
       "the message line is code page 437 text, which has no \u20ac (U+20AC), \u201c (U+201C) or "
       "\u201d (U+201D) (--force writes '?' in their place)"},
      {"tab\there",
       "the message line is code page 437 text, which has no U+0009 (--force writes "
       "'?' in its place)"},
      {"smile \u263a",
       "the message line is code page 437 text, which has no \u263a (U+263A) (--force writes '?' "
       "in its place)"},
      {"escape \x1b[2J",
       "the message line is code page 437 text, which has no U+001B (--force "
       "writes '?' in its place)"},
      {"zero\u200bwidth",
       "the message line is code page 437 text, which has no U+200B (--force "
       "writes '?' in its place)"},
      {"caf\xe9",
       "the message is not UTF-8: 1 byte is not part of a UTF-8 character (--force "
       "writes '?' for each)"},
      {"\xc3\xa9\xc3",
       "the message is not UTF-8: 1 byte is not part of a UTF-8 character (--force "
       "writes '?' for each)"},
      {"\xff\xfe over",
       "the message is not UTF-8: 2 bytes are not part of a UTF-8 character "
       "(--force writes '?' for each)"},
  };
  test::TempDir dir;
  dir.write("in.txt", kPlaintext);
  const std::string in = (dir.path() / "in.txt").string();
  const std::string out = (dir.path() / "out.enc").string();
  for (const auto& c : cases) {
    const BatchRun r = runBatch({"encrypt", "-k", kKeys, "--message", c.given, in, out});
    EXPECT_EQ(r.status, 2) << c.reason;
    EXPECT_EQ(r.err, "morvathelin: " + c.reason +
                         "\nTry 'morvathelin encrypt --help' for more information.\n");
    EXPECT_EQ(allNamesIn(dir.path()), std::vector<std::string>{"in.txt"});
  }
  // What lies beyond the 78 characters the line keeps is cut off, never refused.
  const BatchRun beyond = runBatch(
      {"encrypt", "-k", kKeys, "--message", seventyEight + "\u2014\xff", "-", "-"}, kPlaintext);
  EXPECT_EQ(beyond.status, 0) << beyond.err;
  EXPECT_EQ(messageLineOf(beyond.out), seventyEight);
}

// With --force each character the code page lacks and each stray byte is '?', and standard error
// says so once, in the many-file form too; a message cut to the line's 78 characters (characters,
// not the bytes of their UTF-8) says so as well.
TEST(MessageLine, ForceWritesQuestionMarksAndCutsAndReplacementsAreWarned) {
  const struct {
    std::string given;
    std::string stored;
    std::string warnings;
  } cases[] = {
      {"Notes of May \u2014 caf\u00e9 \u2014", "Notes of May ? caf\x82 ?",
       "morvathelin: warning: the message line is code page 437 text, which has no \u2014 "
       "(U+2014): written as '?'\n"},
      {"tab\t\xe9!", "tab" + std::string(2, '?') + "!",
       "morvathelin: warning: the message line is code page 437 text, which has no U+0009: "
       "written as '?'\nmorvathelin: warning: the message is not UTF-8: 1 byte is not part of a "
       "UTF-8 character: written as '?'\n"},
      {std::string(100, 'a'), std::string(78, 'a'),
       "morvathelin: warning: the message is cut to its first 78 characters, the most its line "
       "holds (it has 100)\n"},
      // 80 characters of two bytes each: 78 of them are kept, each one byte in the file.
      {[] {
         std::string text;
         for (int i = 0; i < 80; ++i) text += "\u00e9";
         return text;
       }(),
       std::string(78, '\x82'),
       "morvathelin: warning: the message is cut to its first 78 characters, the most its line "
       "holds (it has 80)\n"},
      {std::string(78, 'a'), std::string(78, 'a'), ""},
  };
  for (const auto& c : cases) {
    const BatchRun r =
        runBatch({"encrypt", "-k", kKeys, "-f", "--message", c.given, "-", "-"}, kPlaintext);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.warnings);
    EXPECT_EQ(messageLineOf(r.out), c.stored);
  }

  test::TempDir dir;
  dir.write("in/a.txt", kPlaintext);
  dir.write("in/b.txt", kPlaintext);
  dir.write("out/.keep", "");
  const BatchRun many =
      runBatch({"encrypt", "-k", kKeys, "--force", "--message", "a \u2014 b", "-o",
                (dir.path() / "out").string(), (dir.path() / "in/a.txt").string(),
                (dir.path() / "in/b.txt").string()});
  EXPECT_EQ(many.status, 0) << many.err;
  const std::string warning =
      "morvathelin: warning: the message line is code page 437 text, which has no \u2014 "
      "(U+2014): written as '?'\n";
  EXPECT_TRUE(many.err.starts_with(warning)) << many.err;
  EXPECT_EQ(many.err.find(warning, 1), std::string::npos) << many.err;
  EXPECT_EQ(messageLineOf(dir.read("out/a.txt.enc")), "a ? b");
  EXPECT_EQ(messageInfoOf(dir.read("out/b.txt.enc")), "a ? b");
}

}  // namespace
}  // namespace morv

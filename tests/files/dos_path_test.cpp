/*
 * Checks how typed DOS names and drive texts are parsed, as pure text: no file or mapped drive is
 * involved. parseDosPath gives an optional upper-case drive and the parts with "." and ".."
 * already resolved, or throws BadFileName. parseDriveText returns an empty optional for text it
 * does not accept.
 */
#include "files/dos_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "files/posix_file.h"
#include "support/expect_failure.h"

namespace morv {
namespace {

using Parts = std::vector<std::string>;

// Either slash separates, and repeated separators add no empty part. In "Sub\Inner\..\..\TOP.TXT"
// each ".." drops the part before it, leaving TOP.TXT alone; "..." is an ordinary name.
TEST(DosPath, SplitsDriveAndParts) {
  const struct {
    const char* typed;
    std::optional<char> drive;
    Parts parts;
  } cases[] = {
      {"TOP.TXT", std::nullopt, {"TOP.TXT"}},
      {"C:TOP.TXT", 'C', {"TOP.TXT"}},
      {"d:\\KEY.TXT", 'D', {"KEY.TXT"}},
      {"1:X", '1', {"X"}},  // a drive text of no letter, for the drives to refuse
      {"\\TOP.TXT", std::nullopt, {"TOP.TXT"}},
      {"Sub\\Inner\\Deep.Txt", std::nullopt, {"Sub", "Inner", "Deep.Txt"}},
      {"C:/Sub/Inner/Deep.Txt", 'C', {"Sub", "Inner", "Deep.Txt"}},
      {"Sub\\/Inner\\", std::nullopt, {"Sub", "Inner"}},  // a trailing separator names a folder
      {"Sub\\.\\Inner\\\\Deep.Txt", std::nullopt, {"Sub", "Inner", "Deep.Txt"}},
      {"Sub\\Inner\\..\\..\\TOP.TXT", std::nullopt, {"TOP.TXT"}},
      {"..\\TOP.TXT", std::nullopt, {"TOP.TXT"}},
      {"C:\\..\\..\\TOP.TXT", 'C', {"TOP.TXT"}},
      {"Sub\\..\\..\\Sub\\X", std::nullopt, {"Sub", "X"}},
      {"...", std::nullopt, {"..."}},
      {"a b.c d", std::nullopt, {"a b.c d"}},
      {"caf\x82.txt", std::nullopt, {"caf\x82.txt"}},  // code page bytes stay as typed
  };
  for (const auto& c : cases) {
    try {
      const DosPath path = parseDosPath(c.typed);
      EXPECT_EQ(path.drive, c.drive) << c.typed;
      EXPECT_EQ(path.parts, c.parts) << c.typed;
    } catch (const std::exception& failure) {
      ADD_FAILURE() << c.typed << ": " << failure.what();
    }
  }
}

// A name must keep at least one part: in "X\..\." the ".." removes X and the "." adds nothing, so
// it is refused. The array holds std::string so that the entry with a NUL keeps its full length.
TEST(DosPath, RefusesMalformedNames) {
  const std::string names[] = {
      "",
      "C:",
      ":TOP.TXT",
      "TOP:TXT",
      "A:C:TOP.TXT",
      "C:D:TOP.TXT",
      "E::X",
      "*.TXT",
      "TOP?.TXT",
      "\"TOP\"",
      "A<B",
      "A>B",
      "A|B",
      "TOP\tTXT",
      "A\x7F",
      "\\",
      "/",
      "C:\\",
      "C:..",
      "Sub\\..",
      ".\\.",
      "X\\..\\.",
      std::string("TOP\0.TXT", 8),
  };
  for (const std::string& name : names)
    EXPECT_FAILURE(parseDosPath(name), FailureKind::BadFileName, kBadFileName) << name;
}

// The text must be exactly one character and a colon. "1:" passes here, as whether such a drive
// exists is not this function's question.
TEST(DosPath, DriveTexts) {
  const struct {
    const char* text;
    std::optional<char> drive;
  } cases[] = {{"C:", 'C'},
               {"a:", 'A'},
               {"1:", '1'},
               {"C", std::nullopt},
               {"C:\\", std::nullopt},
               {"", std::nullopt},
               {"CD:", std::nullopt},
               {":C", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parseDriveText(c.text), c.drive) << c.text;
}

}  // namespace
}  // namespace morv

/*
 * Checks how drive options turn into drive letters with their directories, first one option text
 * at a time, then a whole argument list. Accepted input is compared by value. Refused input must
 * throw a Failure, and its message is compared too, since it has to point to the mistake.
 */
#include "shell/drive_option.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/failure.h"
#include "support/expect_failure.h"

namespace morv {
namespace {

// The first equals sign ends the letter, so "Z=x=y" keeps "x=y" as its directory, and a lower-case
// "a" comes back as 'A'.
TEST(DriveOption, ParsesLetterAndDirectory) {
  const struct {
    const char* text;
    char letter;
    const char* directory;
  } cases[] = {
      {"D=/home/me/keys", 'D', "/home/me/keys"}, {"a=rel", 'A', "rel"}, {"Z=x=y", 'Z', "x=y"}};
  for (const auto& c : cases) {
    const DriveMapping mapping = parseDriveOption(c.text);
    EXPECT_EQ(mapping.letter, c.letter) << c.text;
    EXPECT_EQ(mapping.directory, c.directory) << c.text;
  }
}

TEST(DriveOption, RefusesOtherShapesNamingTheText) {
  for (const char* text : {"", "D", "D=", "=/x", "1=/x", "DD=/x", "D:/x"}) {
    try {
      parseDriveOption(text);
      ADD_FAILURE() << text;
    } catch (const Failure& failure) {
      // The quotes belong to the searched text: for the empty option a quoted pair must appear,
      // whereas a bare empty string would be found in any message.
      EXPECT_NE(std::string(failure.what()).find(std::string("\"") + text + "\""),
                std::string::npos)
          << failure.what();
    }
  }
}

// The arguments of the interactive program: both forms of the option, repeated for more letters;
// anything else, a missing value, a bad text and a letter given twice (in either case) refused
// with the reason the usage error shows.
TEST(DriveOption, TheArgumentsMapEachLetterOnce) {
  const std::map<char, std::filesystem::path> drives =
      parseDriveOptions({"--drive", "a=/media/usb", "--drive=D=keys", "--drive", "Z=x=y"});
  EXPECT_EQ(drives, (std::map<char, std::filesystem::path>{
                        {'A', "/media/usb"}, {'D', "keys"}, {'Z', "x=y"}}));
  EXPECT_TRUE(parseDriveOptions({}).empty());

  const struct {
    std::vector<std::string> args;
    const char* reason;
  } refused[] = {
      {{"--drive"}, "'--drive' needs a value, such as A=/media/usb"},
      {{"--drive", "A=/tmp", "extra"}, "unknown argument 'extra'"},
      {{"--drives=A=/tmp"}, "unknown argument '--drives=A=/tmp'"},
      {{"--drive", "A=/tmp", "--drive=a=/var"}, "drive A: is given twice"},
      {{"--drive="},
       "Bad drive option \"\": expected a drive letter, \"=\" and a directory, such as "
       "D=/home/me/keys"},
  };
  // A row needs at least one argument because its label reads args[0]; the empty list is accepted
  // and checked above.
  for (const auto& c : refused) {
    EXPECT_TRUE(test::failsWith([&] { parseDriveOptions(c.args); }, FailureKind::Other, c.reason))
        << c.args[0];
  }
}

}  // namespace
}  // namespace morv

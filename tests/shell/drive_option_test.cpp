/*
 * Parses drive options of the form letter=directory, checking the mapping returned for good text
 * and the Failure thrown for malformed text.
 */
#include "shell/drive_option.h"

#include <gtest/gtest.h>

#include <string>

#include "common/failure.h"

namespace morv {
namespace {

TEST(DriveOption, ParsesLetterAndDirectory) {
  // The letter comes back in upper case, and only the first equals sign splits: Z=x=y gives
  // directory x=y.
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
      // Without this, text accepted by the parser would pass unnoticed.
      ADD_FAILURE() << text;
    } catch (const Failure& failure) {
      EXPECT_NE(std::string(failure.what()).find(std::string("\"") + text + "\""),
                std::string::npos)
          << failure.what();
    }
  }
}

}  // namespace
}  // namespace morv

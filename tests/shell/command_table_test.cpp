#include "shell/command_table.h"

#include <gtest/gtest.h>

#include <string>

#include "display/key_text.h"

namespace morv {
namespace {

// Each entry is found by its key and shows that key at the end of its menu row, so that a new
// entry cannot be run by one key and offered under another.
TEST(CommandTable, CommandsTwoToSixInMenuOrderEachUnderItsOwnKey) {
  std::string keys;
  for (const MenuCommand& command : menuCommands()) {
    keys += command.key;
    EXPECT_EQ(command.menuRow.substr(command.menuRow.size() - command.key.size()), command.key);
    EXPECT_EQ(findMenuCommand(command.key), &command);
  }
  EXPECT_EQ(keys, "23456");
  // Key entry and the exit are the shell's own, not commands.
  for (const char* key : {"1", "7", "0", ""}) EXPECT_EQ(findMenuCommand(key), nullptr) << key;
}

// The full menu waits for exactly the keys its reminder names, with no gap between them, so that
// a command added to the table is both offered and taken.
TEST(CommandTable, TheFullMenuTakesTheDigitsItsReminderNames) {
  EXPECT_EQ(firstMenuReminder(), "{Press 1 Or 7}");
  EXPECT_EQ(fullMenuReminder(), "{Press 1,...7}");
  std::string taken;
  for (int byte = 0; byte < 256; ++byte) {
    const std::string key(1, static_cast<char>(byte));
    if (isFullMenuChoice(key)) taken += key;
  }
  EXPECT_EQ(taken, "1234567");
  EXPECT_FALSE(isFullMenuChoice(extendedKey(scan::kF1)));
  EXPECT_FALSE(isFullMenuChoice(""));
}

}  // namespace
}  // namespace morv

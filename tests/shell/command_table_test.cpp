#include "shell/command_table.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace morv

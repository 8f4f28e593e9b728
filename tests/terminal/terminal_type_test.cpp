/*
 * Checks that a usable terminal type gives no problem text, and that a type without cursor
 * placement, an unknown type and a missing one each get their own advice.
 */
#include "terminal/terminal_type.h"

#include <gtest/gtest.h>

namespace morv {
namespace {

TEST(TerminalType, RefusesTypesThatCannotShowTheScreens) {
  EXPECT_EQ(terminalTypeProblem("xterm-256color"), std::nullopt);
  EXPECT_EQ(terminalTypeProblem("dumb"),
            "cannot use the terminal type \"dumb\", which cannot place the cursor: set TERM to the "
            "type of this terminal, such as xterm-256color");
  EXPECT_EQ(terminalTypeProblem("no-such-terminal"),
            "cannot use the terminal type \"no-such-terminal\", which this system does not know: "
            "set TERM to the type of this terminal, such as xterm-256color");
  // The cast gives both list elements the same type, which the loop needs; an empty TERM counts as
  // unset.
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    EXPECT_EQ(terminalTypeProblem(unset),
              "TERM is not set: set it to the type of this terminal, such as xterm-256color");
  }
}

}  // namespace
}  // namespace morv

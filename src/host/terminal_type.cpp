#include "host/terminal_type.h"

#include <string_view>

// term.h defines macros with the names of every terminal capability (such as `lines` and `bell`),
// so it lives in this file alone.
#include <curses.h>
#include <term.h>

namespace morv {

namespace {

constexpr std::string_view kRemedy = "the type of this terminal, such as xterm-256color";

}  // namespace

std::optional<std::string> terminalTypeProblem(const char* type) {
  if (type == nullptr || type[0] == '\0')
    return "TERM is not set: set it to " + std::string(kRemedy);
  const std::string named = "cannot use the terminal type \"" + std::string(type) + "\", which ";
  const std::string remedy = ": set TERM to " + std::string(kRemedy);
  int error = 0;
  if (setupterm(type, -1, &error) != OK) {
    return named + "this system does not know" + remedy;
  }
  const char* move = tigetstr("cup");
  const bool placesCursor = move != nullptr && move != reinterpret_cast<char*>(-1) && *move != 0;
  del_curterm(cur_term);
  if (!placesCursor) {
    return named + "cannot place the cursor" + remedy;
  }
  return std::nullopt;
}

}  // namespace morv

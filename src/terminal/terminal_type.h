#pragma once
// Whether the terminal type the environment names can run the program's screens.

#include <optional>
#include <string>

namespace morv {

// Why the terminal type `type` (the value of TERM, null when it is not set) cannot show the
// program, or nothing when it can: the type is not set, this system does not know it, or it
// cannot place the cursor (as "dumb" cannot). Looks the type up without writing anything to the
// terminal.
std::optional<std::string> terminalTypeProblem(const char* type);

}  // namespace morv

#include "terminal/terminal_type.h"

#include <string_view>

// term.h defines macros with the names of every terminal capability (such as `lines` and `bell`),
// so it lives in this file alone.
#include <curses.h>
#include <term.h>

#include "host/loaded_library.h"

// Capability names that the header defines as macros and that are not meant here.
#undef cur_term

namespace morv {

namespace {

constexpr std::string_view kRemedy = "the type of this terminal, such as xterm-256color";

// The terminfo library, loaded when the interactive program looks at its terminal: a batch run
// never does.
struct TerminfoLibrary {
  explicit TerminfoLibrary(const LoadedLibrary& library)
      : setupterm(library.symbol<decltype(&::setupterm)>("setupterm")),
        tigetstr(library.symbol<decltype(&::tigetstr)>("tigetstr")),
        del_curterm(library.symbol<decltype(&::del_curterm)>("del_curterm")),
        cur_term(library.symbol<TERMINAL**>("cur_term")) {}

  decltype(&::setupterm) setupterm;
  decltype(&::tigetstr) tigetstr;
  decltype(&::del_curterm) del_curterm;
  TERMINAL** cur_term;
};

const TerminfoLibrary& terminfo() {
  static const LoadedLibrary library("libtinfo.so.6", "terminal library");
  static const TerminfoLibrary loaded(library);
  return loaded;
}

}  // namespace

std::optional<std::string> terminalTypeProblem(const char* type) {
  if (type == nullptr || type[0] == '\0')
    return "TERM is not set: set it to " + std::string(kRemedy);
  const std::string named = "cannot use the terminal type \"" + std::string(type) + "\", which ";
  const std::string remedy = ": set TERM to " + std::string(kRemedy);
  int error = 0;
  if (terminfo().setupterm(type, -1, &error) != OK) {
    return named + "this system does not know" + remedy;
  }
  const char* move = terminfo().tigetstr("cup");
  const bool placesCursor = move != nullptr && move != reinterpret_cast<char*>(-1) && *move != 0;
  terminfo().del_curterm(*terminfo().cur_term);
  if (!placesCursor) {
    return named + "cannot place the cursor" + remedy;
  }
  return std::nullopt;
}

}  // namespace morv

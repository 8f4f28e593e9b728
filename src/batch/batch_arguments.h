#pragma once
// The command line of a subcommand: what options and forms it has, and its arguments parsed by
// those rules, as the users of other Unix tools expect them: "--keys FILE" or "--keys=FILE",
// short forms ("-k FILE", "-kFILE", flags together as "-fw"), and "--" ending the options.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace morv {

// Bad arguments: the caller prints the message and where to find the help, and exits 2.
struct UsageError {
  // Whose help the user is sent to: the subcommand's, or the program's when no subcommand is
  // known.
  enum class Help { OfTheSubcommand, OfTheProgram };
  std::string what;
  Help help = Help::OfTheSubcommand;
};

// One option of a subcommand.
struct OptionSpec {
  std::string_view name{};       // the long form, "--keys"
  char shortName = 0;            // 'k' for "-k"; 0 when it has none
  std::string_view valueName{};  // the value as the usage names it ("KEYFILE"); empty for a flag
  std::string_view help{};       // its line in the subcommand's help
  bool namesAFile = false;       // an empty value names no file, and is refused
};

// An option as one form of a subcommand takes it.
struct FormOption {
  std::string_view name{};  // the long form
  bool required = false;
};

// One way to call a subcommand: its options in the order the usage shows them, and the names of
// its positional arguments ("INPUT OUTPUT"; "FILE..." for one or more; "[SUBCOMMAND]" for one
// that may be left out).
struct FormSpec {
  std::vector<FormOption> options{};
  std::string_view positionals{};
  // The option whose presence chooses this form; empty for the form taken otherwise (the first).
  std::string_view chosenBy{};
};

struct CommandSpec {
  std::string_view name{};
  std::vector<OptionSpec> options{};  // in the order of the help's list
  std::vector<FormSpec> forms{};
};

struct BatchArguments {
  // Keyed by the long form of the option, whichever form was given.
  std::map<std::string, std::string, std::less<>> values;
  std::set<std::string, std::less<>> flags;
  std::vector<std::string> positionals;

  bool has(std::string_view option) const {
    return values.contains(option) || flags.contains(option);
  }
  // The value of an option that has one; empty when it was not given.
  const std::string& value(std::string_view option) const;
};

// Parses args[1...] of the subcommand args[0] by the rules of `command`. Options are recognised
// up to "--"; after it every argument is a positional one, as is "-" (standard input or output)
// anywhere. The form is chosen by its chosenBy option. Throws UsageError for an unknown or
// repeated option, a value given to a flag, a missing value (the next argument is not taken as a
// value when it is one of the command's own options, so a value left out is told as such), an
// option the chosen form does not take, a missing required option, an empty file name (a
// positional one, or the value of a namesAFile option), or a count of positional arguments the
// form does not take.
BatchArguments parseCommandArguments(const CommandSpec& command,
                                     const std::vector<std::string>& args);

// Whether args[1...] ask for the help: "-h" or "--help" before any "--".
bool asksForHelp(const std::vector<std::string>& args);

// The option of `command` with this long form; nullptr when there is none.
const OptionSpec* findOption(const CommandSpec& command, std::string_view name);

}  // namespace morv

#pragma once
// The arguments of a batch subcommand: options with a value, flags and positional names.

#include <cstddef>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace morv {

// Bad arguments: the caller prints the message and the usage, and exits 2.
struct UsageError {
  std::string what;
};

struct BatchArguments {
  std::map<std::string, std::string, std::less<>> values;
  std::set<std::string, std::less<>> flags;
  std::vector<std::string> positionals;

  bool has(std::string_view option) const {
    return values.contains(option) || flags.contains(option);
  }
  // The value of an option that has one; empty when it was not given.
  const std::string& value(std::string_view option) const;
};

// A count of positional names for parseBatchArguments: one or more, such as the FILE... of a
// many-file run.
inline constexpr std::size_t kOneOrMorePositionals = static_cast<std::size_t>(-1);

// Parses args[1...] of the subcommand args[0]. An argument starting with "-" (but "-" alone, the
// name of standard input or output) is an option: one of `valueOptions`, which takes the next
// argument as its value, or of `flagOptions`. Throws UsageError for an unknown or repeated
// option, a missing value, a missing required option, or a count of positional names other than
// `positionals` (or none at all for kOneOrMorePositionals). A value option followed by another
// option of the command, and an empty file name (a positional name, or the value of --keys), are
// usage errors too. `positionalNames` names them for the messages ("INPUT OUTPUT", "FILE...").
BatchArguments parseBatchArguments(const std::vector<std::string>& args,
                                   std::initializer_list<std::string_view> valueOptions,
                                   std::initializer_list<std::string_view> flagOptions,
                                   std::initializer_list<std::string_view> requiredOptions,
                                   std::size_t positionals, std::string_view positionalNames);

// Whether args[1...] hold `option` at all, to choose between the forms of a subcommand before
// parsing it by the chosen form's rules. An option's name is never taken for another option's
// value (see parseBatchArguments), so where it stands makes no difference.
bool givesOption(const std::vector<std::string>& args, std::string_view option);

}  // namespace morv

#include "batch/batch_arguments.h"

#include <algorithm>

namespace morv {

namespace {

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> options) {
  return std::find(options.begin(), options.end(), text) != options.end();
}

bool isOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

// The options whose value names a file or a folder: an empty one names none.
bool namesAFile(std::string_view option) { return option == "--keys" || option == "--out-dir"; }

constexpr std::string_view kRepeated = "...";

// The name of positional `index` in `names` ("INPUT OUTPUT" gives OUTPUT for 1); a last name
// marked as repeated ("FILE...") names every positional from its own on, without the mark.
std::string positionalName(std::string_view names, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index && start != std::string_view::npos; ++i) {
    const std::size_t blank = names.find(' ', start);
    if (blank == std::string_view::npos && names.ends_with(kRepeated)) break;
    start = blank == std::string_view::npos ? blank : blank + 1;
  }
  if (start == std::string_view::npos) return "a name";
  std::string_view name = names.substr(start, names.find(' ', start) - start);
  if (name.ends_with(kRepeated)) name.remove_suffix(kRepeated.size());
  return std::string(name);
}

}  // namespace

const std::string& BatchArguments::value(std::string_view option) const {
  static const std::string kNone;
  const auto found = values.find(option);
  return found == values.end() ? kNone : found->second;
}

BatchArguments parseBatchArguments(const std::vector<std::string>& args,
                                   std::initializer_list<std::string_view> valueOptions,
                                   std::initializer_list<std::string_view> flagOptions,
                                   std::initializer_list<std::string_view> requiredOptions,
                                   std::size_t positionals, std::string_view positionalNames) {
  const std::string& command = args.at(0);
  BatchArguments parsed;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& argument = args[i];
    if (!isOption(argument)) {
      if (parsed.positionals.size() == positionals) {
        throw UsageError{"unknown argument '" + argument + "'"};
      }
      if (argument.empty()) {
        throw UsageError{"the name given for " +
                         positionalName(positionalNames, parsed.positionals.size()) + " is empty"};
      }
      parsed.positionals.push_back(argument);
      continue;
    }
    if (parsed.has(argument)) throw UsageError{"'" + argument + "' is given twice"};
    if (isOneOf(argument, valueOptions)) {
      // The next option of the command is not taken for the value that was left out.
      if (i + 1 >= args.size() || isOneOf(args[i + 1], valueOptions) ||
          isOneOf(args[i + 1], flagOptions)) {
        throw UsageError{"'" + argument + "' needs a value"};
      }
      const std::string& value = args[++i];
      if (value.empty() && namesAFile(argument)) {
        throw UsageError{"the file name given for '" + argument + "' is empty"};
      }
      parsed.values.emplace(argument, value);
    } else if (isOneOf(argument, flagOptions)) {
      parsed.flags.emplace(argument);
    } else {
      throw UsageError{"unknown argument '" + argument + "'"};
    }
  }
  for (std::string_view required : requiredOptions) {
    if (!parsed.has(required)) {
      throw UsageError{command + " needs " + std::string(required)};
    }
  }
  const bool counted = positionals == kOneOrMorePositionals
                           ? !parsed.positionals.empty()
                           : parsed.positionals.size() == positionals;
  if (!counted) throw UsageError{command + " needs " + std::string(positionalNames)};
  return parsed;
}

bool givesOption(const std::vector<std::string>& args, std::string_view option) {
  return std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), option) != args.end();
}

}  // namespace morv

#include "batch/batch_arguments.h"

#include <algorithm>

namespace morv {

namespace {

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> options) {
  return std::find(options.begin(), options.end(), text) != options.end();
}

bool isOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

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
        throw UsageError{"unexpected argument '" + argument + "'"};
      }
      parsed.positionals.push_back(argument);
      continue;
    }
    if (parsed.has(argument)) throw UsageError{"'" + argument + "' is given twice"};
    if (isOneOf(argument, valueOptions)) {
      if (i + 1 >= args.size()) throw UsageError{"'" + argument + "' needs a value"};
      parsed.values.emplace(argument, args[++i]);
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
  if (parsed.positionals.size() != positionals) {
    throw UsageError{command + " needs " + std::string(positionalNames)};
  }
  return parsed;
}

}  // namespace morv

/*
 * Turns the arguments after the subcommand's name into values, flags and positionals by the tables
 * of a CommandSpec. One Parser walks the line once from left to right, storing each option under
 * its long form, and only then picks the form and checks the result against it, as the option that
 * decides the form may come last. The first broken rule ends the parse with a UsageError, so a
 * caller gets arguments that fit one form or none at all.
 */
#include "batch/batch_arguments.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace morv {

namespace {

constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kRepeated = "...";

// A lone "-" is too short to count and stays positional, while "--" does count, which is why
// parse() tests for it before the long options.
bool isOption(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }

const OptionSpec* findShort(const CommandSpec& command, char name) {
  for (const OptionSpec& option : command.options) {
    if (option.shortName == name) return &option;
  }
  return nullptr;
}

// Whether `argument` is one of the command's options as it stands ("--keys", "--keys=k.key",
// "-k"), or the help that every command takes: such an argument after an option that needs a
// value means that the value was left out.
bool isOptionOf(const CommandSpec& command, std::string_view argument) {
  if (argument == "-h" || argument == "--help") return true;
  if (argument.starts_with("--")) {
    // Without a '=' find gives npos and substr keeps the whole argument. What matches no option
    // passes as a value: "-5" where no option has the short name 5, or "-kk.key", which is longer
    // than two characters.
    return findOption(command, argument.substr(0, argument.find('='))) != nullptr;
  }
  return argument.size() == 2 && argument[0] == '-' && findShort(command, argument[1]) != nullptr;
}

// The positional arguments a form takes: how many at least and at most, and the name of each
// for the messages.
class Positionals final {
 public:
  // Reads "INPUT OUTPUT" as least 2 and most 2, "FILE..." as 1 and no limit, "[SUBCOMMAND]" as 0
  // and 1. The names are views into the given text, which must outlive this object.
  explicit Positionals(std::string_view names) : text_(names) {
    std::size_t start = 0;
    while (start < names.size()) {
      const std::size_t blank = std::min(names.find(' ', start), names.size());
      std::string_view word = names.substr(start, blank - start);
      start = blank + 1;
      // The dots come off before the brackets are looked for, so an optional repeated name is
      // written "[FILE]...", with the dots outside.
      if (word.ends_with(kRepeated)) {
        word.remove_suffix(kRepeated.size());
        most_ = std::numeric_limits<std::size_t>::max();
      }
      if (word.starts_with('[') && word.ends_with(']')) {
        word = word.substr(1, word.size() - 2);
      } else {
        ++least_;
      }
      names_.push_back(word);
    }
    // Still 0 means that no name was repeated, so the limit is the count of names, 0 for an empty
    // text.
    if (most_ == 0) most_ = names_.size();
  }

  std::size_t least() const { return least_; }
  std::size_t most() const { return most_; }
  std::string_view text() const { return text_; }
  // A repeated last name names every argument from its own on.
  std::string_view nameOf(std::size_t index) const {
    return names_.empty() ? "a name" : names_[std::min(index, names_.size() - 1)];
  }

 private:
  std::string_view text_;
  std::vector<std::string_view> names_;
  std::size_t least_ = 0;
  std::size_t most_ = 0;
};

// The parse of one command line, option by option.
class Parser final {
 public:
  Parser(const CommandSpec& command, const std::vector<std::string>& args)
      : command_(command), args_(args) {}

  BatchArguments parse() {
    bool optionsEnded = false;
    // index_ is a member because take() moves it past a value held in the next argument.
    for (index_ = 1; index_ < args_.size(); ++index_) {
      const std::string& argument = args_[index_];
      if (optionsEnded || !isOption(argument)) {
        parsed_.positionals.push_back(argument);
      } else if (argument == kEndOfOptions) {
        optionsEnded = true;
      } else if (argument.starts_with("--")) {
        longOption(argument);
      } else {
        shortOptions(argument);
      }
    }
    checkForm(chosenForm());
    return std::move(parsed_);
  }

 private:
  void longOption(std::string_view argument) {
    // Only the first '=' splits, so "--keys=a=b" gives a=b. "--keys=" attaches an empty value,
    // which is not the same as none: take() then leaves the next argument alone.
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const OptionSpec* option = findOption(command_, name);
    if (option == nullptr) throw UsageError{"unknown argument '" + std::string(name) + "'"};
    std::optional<std::string> attached;
    if (equals != std::string_view::npos) attached = std::string(argument.substr(equals + 1));
    take(*option, name, attached);
  }

  // "-fw" is -f and -w; "-kk.key" is -k with the value k.key.
  void shortOptions(std::string_view argument) {
    for (std::size_t at = 1; at < argument.size(); ++at) {
      const OptionSpec* option = findShort(command_, argument[at]);
      const std::string shown = std::string("-") + argument[at];
      if (option == nullptr) throw UsageError{"unknown argument '" + shown + "'"};
      // An option with a value swallows the rest of the argument, so it can only end a group. As
      // the final letter, as in "-fk", it has nothing attached and take() reads the next argument.
      if (!option->valueName.empty() && at + 1 < argument.size()) {
        take(*option, shown, std::string(argument.substr(at + 1)));
        return;
      }
      take(*option, shown, std::nullopt);
    }
  }

  void take(const OptionSpec& option, std::string_view shown,
            const std::optional<std::string>& attached) {
    // Looked up by the long form, so "-k a --keys b" is a repeat too.
    if (parsed_.has(option.name)) throw UsageError{"'" + std::string(shown) + "' is given twice"};
    if (option.valueName.empty()) {
      if (attached) throw UsageError{"'" + std::string(shown) + "' takes no value"};
      parsed_.flags.emplace(option.name);
      return;
    }
    std::string value;
    if (attached) {
      value = *attached;
    } else {
      if (index_ + 1 >= args_.size() || isOptionOf(command_, args_[index_ + 1])) {
        throw UsageError{"'" + std::string(shown) + "' needs a value"};
      }
      value = args_[++index_];
    }
    if (value.empty() && option.namesAFile) {
      throw UsageError{"the file name given for '" + std::string(shown) + "' is empty"};
    }
    parsed_.values.emplace(option.name, std::move(value));
  }

  const FormSpec& chosenForm() const {
    // The first form in the table whose option was given wins; failing that the front one is used,
    // so a command needs at least one form.
    for (const FormSpec& form : command_.forms) {
      if (!form.chosenBy.empty() && parsed_.has(form.chosenBy)) return form;
    }
    return command_.forms.front();
  }

  // The option that chooses a form that takes `name`, to tell the user what it goes with.
  std::string_view formTaking(std::string_view name) const {
    for (const FormSpec& form : command_.forms) {
      for (const FormOption& option : form.options) {
        if (option.name == name) return form.chosenBy;
      }
    }
    return {};
  }

  // Only the first problem is told, in this order: options of another form, surplus positionals,
  // empty ones, missing required options, too few positionals.
  void checkForm(const FormSpec& form) const {
    const auto takes = [&form](std::string_view name) {
      return std::any_of(form.options.begin(), form.options.end(),
                         [name](const FormOption& option) { return option.name == name; });
    };
    const auto checkTaken = [&](std::string_view name) {
      if (takes(name)) return;
      const std::string_view with = formTaking(name);
      if (with.empty()) throw UsageError{"'" + std::string(name) + "' cannot be used here"};
      throw UsageError{"'" + std::string(name) + "' is used only with " + std::string(with)};
    };
    for (const auto& [name, value] : parsed_.values) checkTaken(name);
    for (const std::string& name : parsed_.flags) checkTaken(name);

    const Positionals positionals(form.positionals);
    const std::vector<std::string>& given = parsed_.positionals;
    if (given.size() > positionals.most()) {
      throw UsageError{"unknown argument '" + given[positionals.most()] + "'"};
    }
    for (std::size_t i = 0; i < given.size(); ++i) {
      if (given[i].empty()) {
        throw UsageError{"the name given for " + std::string(positionals.nameOf(i)) + " is empty"};
      }
    }
    for (const FormOption& option : form.options) {
      if (option.required && !parsed_.has(option.name)) {
        throw UsageError{std::string(command_.name) + " needs " + std::string(option.name)};
      }
    }
    if (given.size() < positionals.least()) {
      throw UsageError{std::string(command_.name) + " needs " + std::string(positionals.text())};
    }
  }

  const CommandSpec& command_;
  const std::vector<std::string>& args_;
  std::size_t index_ = 1;
  BatchArguments parsed_;
};

}  // namespace

const std::string& BatchArguments::value(std::string_view option) const {
  // Static, so that the reference returned for an absent option stays valid. An option given an
  // empty value looks the same here; has() tells the two apart.
  static const std::string kNone;
  const auto found = values.find(option);
  return found == values.end() ? kNone : found->second;
}

const OptionSpec* findOption(const CommandSpec& command, std::string_view name) {
  for (const OptionSpec& option : command.options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

BatchArguments parseCommandArguments(const CommandSpec& command,
                                     const std::vector<std::string>& args) {
  return Parser(command, args).parse();
}

bool asksForHelp(const std::vector<std::string>& args) {
  // Starts past the subcommand's name. No option table is consulted, so "--keys -h" asks for help
  // as well, whereas a grouped "-fh" does not.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == kEndOfOptions) return false;
    if (args[i] == "-h" || args[i] == "--help") return true;
  }
  return false;
}

}  // namespace morv

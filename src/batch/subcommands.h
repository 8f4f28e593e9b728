#pragma once
// The table of subcommands: each one's name, summary, options, forms, help and example, and the
// function that runs it. The dispatch, every help text and every usage error come from it, and
// the checks of the manual page and the bash completion compare those with the program's help, so
// a new subcommand or option is one entry here (and then in the page and the completion).

#include <string>
#include <string_view>
#include <vector>

#include "batch/batch.h"
#include "batch/batch_arguments.h"

namespace morv {

struct SubcommandSpec {
  CommandSpec command;           // the name, the options and the forms
  std::string_view summary;      // one line for the program's help
  std::string_view description;  // the paragraph of its own help, wrapped to 79 columns
  std::string_view example;      // one command line, as a shell takes it
  // Runs it on parsed arguments; throws UsageError for bad values and Failure as RunBatch tells.
  int (*run)(const BatchArguments& arguments, BatchHost& host);
};

// Every subcommand, in the order the help lists them.
const std::vector<SubcommandSpec>& subcommands();

// The subcommand of that name; nullptr when there is none.
const SubcommandSpec* findSubcommand(std::string_view name);

// The arguments of the subcommand args[0] parsed by its entry. Throws UsageError as
// parseCommandArguments does, and for a name that is no subcommand.
BatchArguments parseSubcommandArguments(const std::vector<std::string>& args);

}  // namespace morv

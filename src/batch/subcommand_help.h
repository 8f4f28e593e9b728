#pragma once
// The help and usage texts of the batch tool, drawn from the subcommand table
// (batch/subcommands.h): the usage of each form, the paragraphs wrapped to 79 columns, the option
// rows and the example.

#include <string>
#include <string_view>

#include "batch/batch.h"
#include "batch/batch_arguments.h"

namespace morv {

struct SubcommandSpec;

// What `morvathelin SUB --help` prints: the usage of each form, what it does, its options and one
// example.
std::string subcommandHelp(const SubcommandSpec& subcommand);

// What `morvathelin --help` prints: the usage of the program and of every form of every
// subcommand, what the program does without one, and a line for each subcommand.
std::string programHelp();

// The two lines of a usage error: the problem, then where its help is ("morvathelin SUB --help",
// or "morvathelin --help" for an empty `subcommand`).
std::string usageErrorText(std::string_view problem, std::string_view subcommand);

// The help subcommand: the program's help, or that of the subcommand it names (a UsageError for a
// name that is none).
int RunHelpSubcommand(const BatchArguments& arguments, BatchHost& host);

}  // namespace morv

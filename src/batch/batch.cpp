#include "batch/batch.h"

#include <unistd.h>

#include <string_view>

#include "batch/batch_arguments.h"
#include "batch/batch_io.h"
#include "batch/batch_messages.h"
#include "batch/path_files.h"
#include "batch/subcommand_help.h"
#include "batch/subcommands.h"
#include "common/failure.h"
#include "common/wipe.h"
#include "files/process_limits.h"
#include "files/standard_streams.h"
#include "files/temporary_names.h"
#include "host/host_charset.h"

namespace morv {

namespace {

int runSubcommand(const std::vector<std::string>& args, BatchHost& host) {
  std::string_view helpOf;  // the subcommand whose help a usage error points to
  try {
    if (args.empty()) throw UsageError{"no subcommand", UsageError::Help::OfTheProgram};
    const SubcommandSpec* subcommand = findSubcommand(args[0]);
    if (subcommand == nullptr) {
      throw UsageError{"unknown subcommand '" + args[0] + "'", UsageError::Help::OfTheProgram};
    }
    helpOf = subcommand->command.name;
    // The help is asked for whatever else the line holds, as it may be to mend it.
    if (asksForHelp(args)) {
      host.out << subcommandHelp(*subcommand);
      flushStandardOutput(host.out);
      return 0;
    }
    return subcommand->run(parseCommandArguments(subcommand->command, args), host);
  } catch (const UsageError& usage) {
    host.err << usageErrorText(usage.what,
                               usage.help == UsageError::Help::OfTheProgram ? "" : helpOf);
    return 2;
  } catch (const Failure& failure) {
    host.err << "morvathelin: " << failureLine(failure) << '\n';
    return 1;
  }
}

}  // namespace

int RunBatch(const std::vector<std::string>& args, BatchHost& host) {
  const int status = runSubcommand(args, host);
  // The plaintexts and key texts that passed through the run's locals stay on the stack below
  // this frame until the process ends.
  wipeStackBelow();
  return status;
}

int RunBatch(const std::vector<std::string>& args, TextInput& in, TextOutput& out,
             TextOutput& err) {
  PathFiles files;
  // Only the program's own standard streams can be told to be a terminal, or to show the
  // locale's character set; a channel of a caller's (a test's) is neither.
  BatchHost host{in, out, err, false, files};
  return RunBatch(args, host);
}

int RunBatchOnStandardStreams(const std::vector<std::string>& args) {
  // Many files may be on their way at once; and a signal must not leave a hidden copy of a
  // plaintext behind where the file system gives no unnamed files.
  raiseOpenFileLimit();
  installTemporaryNameCleanupWithFirstName();
  StandardStreams streams;
  PathFiles files;
  BatchHost host{streams.in(),
                 streams.out(),
                 streams.err(),
                 ::isatty(STDERR_FILENO) == 1,
                 files,
                 hostCharsetIsUtf8,
                 ::isatty(STDOUT_FILENO) == 1,
                 STDIN_FILENO,
                 STDOUT_FILENO};
  const int status = RunBatch(args, host);
  streams.out().flush();
  return status;
}

}  // namespace morv

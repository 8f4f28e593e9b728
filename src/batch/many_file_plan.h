#pragma once
// The plan of a many-file run, whatever it does to each file: the outputs' names in the out folder
// and the files that may not write theirs (the run itself is batch/many_file_run.h).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/step_progress.h"
#include "files/files.h"

namespace morv {

enum class CipherDirection { Encrypt, Decrypt };

// The output's name for an input: the input's file name with ".enc" added on encryption; on
// decryption with its ".enc" (in any letter case) removed, or ".dec" added when it has none or
// nothing would be left of it. "letters/a.txt" gives "a.txt.enc", "A.ENC" gives "A", "a" gives
// "a.dec".
std::string outputFileName(std::string_view input, CipherDirection direction);

struct FileTask {
  std::string input;   // as named on the command line
  std::string output;  // in the out folder
  // Why the file is not to be done at all: the line of its failure, naming the input.
  std::optional<std::string> refusal;
  // No entry stood under the output's name when the out folder was listed for the plan.
  bool outputSeenFree = false;
};

// The file each input names now (nothing for one that names none), by device and inode, in the
// inputs' order; looked up by a few threads at once, since a lookup is mostly a wait for the file
// system.
using InputFiles = std::vector<std::optional<FileIdentity>>;
InputFiles identitiesOf(const std::vector<std::string>& inputs);

// The task of each input, in their order, with its output in `outFolder`. An input that is the
// same file as an earlier one (another name or link of it, a pipe named twice) would be read
// twice, and a pipe split between the two, so it is refused. Two inputs that would write one
// output (the same name in two folders) would leave the output to whichever finished last, and an
// output that is one of the inputs would replace a file that another thread may be reading: so an
// input whose output is that of an earlier input, or is one of the inputs, is refused too. Files
// are compared by their device and inode numbers, and outputs, all in one folder, by their names:
// nothing is canonicalised, so planning is over at once. `inputFiles` are the inputs' identities
// (identitiesOf), looked up once for the run; the out folder is listed once, and only the outputs
// whose names it holds are looked up, by a few threads at once, as the inputs are (all of them
// when it cannot be listed).
std::vector<FileTask> planOutputs(const std::vector<std::string>& inputs,
                                  const InputFiles& inputFiles,
                                  const std::filesystem::path& outFolder,
                                  CipherDirection direction);

}  // namespace morv

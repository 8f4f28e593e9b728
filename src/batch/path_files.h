#pragma once
// Files named by paths of this machine, for the batch tool: behind the interface of files, its runs
// take the same fault wrapper in tests as the dialogues do.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "files/files.h"
#include "files/output_file.h"

namespace morv {

class PathFiles final : public Files {
 public:
  PathFiles() = default;

  // The bytes of the file at the path, at most maxBytes of them: any file but a folder
  // (readAnyFile, files/posix_file.h).
  InputFile readInput(std::string_view path, std::size_t maxBytes) override;

  // Starts writing the file at the path through the one writer (files/output_file.h). The folder
  // of a name the program made (OutputRules::madeName) is opened at its first output and held for
  // as long as these files live: every later output there is made, linked and renamed in that
  // same folder, even if its path comes to name another one meanwhile.
  std::unique_ptr<OutputFile> createOutput(std::string_view path,
                                           const OutputRules& rules) override;

  // Completes the deferred outputs of a folder that outputs with made names went to; the
  // failures are named by the outputs' paths.
  std::map<std::string, Failure> completeFolder(std::string_view folder) override;

 private:
  std::shared_ptr<const OutputFolder> heldFolder(const std::string& folder);

  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const OutputFolder>, std::less<>> folders_;
};

}  // namespace morv

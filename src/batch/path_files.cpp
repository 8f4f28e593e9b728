/*
 * Opens inputs and outputs by path. Outputs with made names go through a folder opened once and
 * kept in a map; completing a folder looks up the same map, so it must be spelled as in the
 * outputs' paths.
 */
#include "batch/path_files.h"

#include <filesystem>
#include <utility>

#include "common/failure.h"
#include "files/posix_file.h"

namespace morv {

namespace fs = std::filesystem;

InputFile PathFiles::readInput(std::string_view path, std::size_t maxBytes) {
  return failingAbout(std::string(path), [&] { return readAnyFile(fs::path(path), maxBytes); });
}

std::unique_ptr<OutputFile> PathFiles::createOutput(std::string_view path,
                                                    const OutputRules& rules) {
  const std::string name(path);
  return failingAbout(name, failingAbout(name, [&] {
                        const fs::path target(path);
                        if (!rules.madeName) return createOutputAt(target, rules);
                        // For "out/a.png" this looks up "out" and creates "a.png" inside it.
                        return createOutputIn(heldFolder(target.parent_path().string()),
                                              target.filename(), rules);
                      }));
}

std::map<std::string, Failure> PathFiles::completeFolder(std::string_view folder) {
  std::map<std::string, Failure> failures;
  for (auto& [name, failure] : heldFolder(std::string(folder))->complete()) {
    failures.emplace((fs::path(folder) / name).string(), std::move(failure));
  }
  return failures;
}

// The key is the path's text, so "out" and "./out" are held as two entries.
std::shared_ptr<const OutputFolder> PathFiles::heldFolder(const std::string& folder) {
  const std::lock_guard lock(mutex_);
  auto found = folders_.find(folder);
  // Opening under the lock keeps two threads from opening one folder twice; if it throws, nothing
  // is stored and the next call tries again.
  if (found == folders_.end()) found = folders_.emplace(folder, OutputFolder::open(folder)).first;
  return found->second;
}

}  // namespace morv

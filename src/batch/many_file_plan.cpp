/*
 * Plans where each input of a many-file run is written, and which inputs are refused before work
 * starts. The caller runs identitiesOf on the inputs first and hands the result to planOutputs,
 * which relies on it matching them index for index. planOutputs names the outputs through
 * outputFileName, lists the folder, looks up the names already there, and then settles the clashes
 * in input order, so an earlier input wins over a later one.
 */
#include "batch/many_file_plan.h"

#include <map>
#include <optional>

#include "common/ascii.h"
#include "common/run_on_threads.h"
#include "files/posix_file.h"
#include "text/shown_name.h"

namespace morv {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kEncryptedSuffix = ".enc";
constexpr std::string_view kDecryptedSuffix = ".dec";

}  // namespace

// Trailing slashes go first because the filename of "docs/" is empty; stripped, it encrypts to
// "docs.enc". A lone "/" keeps its slash and so has an empty name.
std::string outputFileName(std::string_view input, CipherDirection direction) {
  while (input.size() > 1 && input.ends_with('/')) input.remove_suffix(1);
  const std::string name = fs::path(input).filename().string();
  if (direction == CipherDirection::Encrypt) return name + std::string(kEncryptedSuffix);
  // Strictly longer, so that something is left after the cut: ".enc" itself becomes ".enc.dec".
  if (name.size() > kEncryptedSuffix.size()) {
    const std::string_view ending =
        std::string_view(name).substr(name.size() - kEncryptedSuffix.size());
    bool encrypted = true;
    for (std::size_t i = 0; i < ending.size(); ++i) {
      encrypted = encrypted && asciiLower(ending[i]) == kEncryptedSuffix[i];
    }
    if (encrypted) return name.substr(0, name.size() - kEncryptedSuffix.size());
  }
  return name + std::string(kDecryptedSuffix);
}

namespace {

// Threads that look files up for planning: each lookup is a system call that mostly waits.
constexpr std::size_t kLookupThreads = 8;

}  // namespace

InputFiles identitiesOf(const std::vector<std::string>& paths) {
  std::vector<std::optional<FileIdentity>> identities(paths.size());
  // Each index writes its own slot, so the threads need no lock.
  runOnThreads(paths.size(), kLookupThreads, [&](std::size_t index, std::size_t) {
    identities[index] = identityOfPath(paths[index]);
  });
  return identities;
}

std::vector<FileTask> planOutputs(const std::vector<std::string>& inputs,
                                  const InputFiles& inputFiles, const fs::path& outFolder,
                                  CipherDirection direction) {
  std::vector<FileTask> tasks;
  tasks.reserve(inputs.size());
  std::vector<std::string> names;
  names.reserve(inputs.size());
  std::vector<std::string> outputs;
  outputs.reserve(inputs.size());
  for (const std::string& input : inputs) {
    names.push_back(outputFileName(input, direction));
    outputs.push_back((outFolder / names.back()).string());
  }
  // Only the names the folder holds are looked up: a lookup of a missing name is the slow kind.
  const auto present = entryNamesIn(outFolder.empty() ? fs::path(".") : outFolder);
  std::vector<bool> seenFree(inputs.size(), false);
  std::vector<std::string> lookedUp;
  std::vector<std::size_t> lookedUpIndex;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // When the folder could not be listed, no name counts as free and each output is looked up.
    if (present && !present->contains(names[i])) {
      seenFree[i] = true;
    } else {
      lookedUp.push_back(outputs[i]);
      lookedUpIndex.push_back(i);
    }
  }
  InputFiles outputFiles(inputs.size());
  const InputFiles found = identitiesOf(lookedUp);
  // Puts the answers back at their inputs' indexes: if only input 2's name is in the folder,
  // found[0] goes to outputFiles[2].
  for (std::size_t k = 0; k < found.size(); ++k) outputFiles[lookedUpIndex[k]] = found[k];
  std::map<FileIdentity, const std::string*> inputOwners;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // emplace keeps the first owner of an identity, so later duplicates find the earlier input.
    if (inputFiles[i]) inputOwners.emplace(*inputFiles[i], &inputs[i]);
  }
  // Every output is in the one folder: two are one file exactly when their names are the same.
  std::map<std::string, const std::string*> outputOwners;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& input = inputs[i];
    const std::string& name = names[i];
    FileTask task;
    task.input = input;
    task.output = std::move(outputs[i]);
    task.outputSeenFree = seenFree[i];
    const auto& output = outputFiles[i];
    // Addresses are compared, not text, so a path given twice is caught too. An input refused here
    // or in the next branch never claims its output name, which stays free for a later input.
    if (inputFiles[i] && inputOwners.at(*inputFiles[i]) != &input) {
      task.refusal = shownName(input) + ": the same file as " +
                     shownName(*inputOwners.at(*inputFiles[i])) + ", which is an input already";
    } else if (output && inputOwners.contains(*output)) {
      task.refusal = shownName(input) + ": " + shownName(task.output) +
                     " is one of the inputs, which no output replaces";
    } else if (const auto [owner, added] = outputOwners.emplace(name, &input); !added) {
      task.refusal = shownName(input) + ": " + shownName(task.output) + " is the output of " +
                     shownName(*owner->second) + " already";
    }
    tasks.push_back(std::move(task));
  }
  return tasks;
}

}  // namespace morv

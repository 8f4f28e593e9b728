#pragma once
// A folder of the host held open for the outputs made in it, and how bytes staged there take
// their names. The one-file writer (files/output_file.h) names each output as it closes; a run of
// many files leaves the naming to one sweep of the folder (files/deferred_names.h).

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "common/failure.h"
#include "files/posix_file.h"
#include "files/temporary_names.h"

namespace morv {

class DeferredNames;

// Bytes written and waiting for their name: an unnamed file's descriptor, or the hidden name of
// its stand-in.
struct StagedBytes {
  FileDescriptor fd{-1};
  std::string temporary;
  std::unique_ptr<TemporaryName> registered;
};

class OutputFolder final {
 public:
  // Opens the folder at `path` (links on the way are followed). Throws Failure: "Path not found"
  // when there is no such folder.
  static std::shared_ptr<OutputFolder> open(const std::filesystem::path& path);
  // Opens the folder `relative` names from `base` (an absolute `relative` ignores `base`).
  static std::shared_ptr<OutputFolder> openFrom(const OutputFolder& base,
                                                const std::filesystem::path& relative);
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  int fd() const noexcept { return fd_.get(); }
  const std::filesystem::path& path() const noexcept { return path_; }
  // Makes the names given in the folder durable. Throws Failure when the sync fails.
  void sync() const;

  // Keeps written bytes to be named by complete() (OutputRules::deferred), or with a batch of
  // others, as DeferredNames::defer does.
  void defer(StagedBytes staged, std::string name, bool replaces, std::size_t batch = 0) const;
  // Completes every deferred output, as DeferredNames::complete does: returns, by name, the
  // failure of each output that could not take it. Throws Failure when the last sync of the
  // folder fails.
  std::map<std::string, Failure> complete() const;

 private:
  OutputFolder(int fd, std::filesystem::path path);

  // Shared by every writer of the folder, on any thread, and never changed once open. The
  // descriptor is closed last: the outputs still waiting are removed through it.
  const FileDescriptor fd_;
  const std::filesystem::path path_;
  // The outputs waiting for their names: an object of their own with a lock of its own, so that
  // deferring one changes nothing of the folder the writers share.
  const std::unique_ptr<DeferredNames> deferred_;
};

// The syncs of the writer, in one place. Each returns what fsync(2) and syncfs(2) return.
int syncFile(int fd);
int syncFileSystem(int fd);

// How often a hidden name is drawn again when the one drawn is taken, and the drawing: a name
// that starts with a dot, so that a listing does not show it.
inline constexpr int kTemporaryNameAttempts = 100;
std::string temporaryName();

// Gives written and synced bytes the name `name` in `folder`, and ends them either way: a failure
// removes them. Throws Failure (kOutputExists when the name is taken and may not be replaced).
void giveName(const OutputFolder& folder, StagedBytes& staged, const std::string& name,
              bool replaces);

// Ends staged bytes without a name: closes them, and removes the hidden name if they have one.
void removeStaged(const OutputFolder& folder, StagedBytes& staged) noexcept;

}  // namespace morv

#pragma once
// Files named by paths of this machine behind the drives' interface, for the many-file runs of
// the batch tool: the runs then take the same fault wrapper in tests as the dialogues do.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "host/drives.h"

namespace morv {

// The failure of an output that must not replace a file already standing under its name.
inline constexpr const char* kOutputExists = "already exists (--overwrite replaces it)";

class PathFiles final : public Drives {
 public:
  // What a created file does to a file already under its name once all its bytes are written.
  enum class Existing { Keep, Replace };

  explicit PathFiles(Existing existing) : existing_(existing) {}

  // Paths have no drive to list: throws Failure.
  DirectoryListing list(std::string_view driveText) override;

  // The bytes of the regular file at the path, at most maxBytes of them (readRegularFile).
  std::string readFile(std::string_view path, std::size_t maxBytes) override;

  // Starts writing the file at the path through the replacing writer (host/posix_file.h): nothing
  // stands under the name until close(), and a failed or abandoned file leaves nothing behind.
  // With Existing::Keep, a file already under the name fails here with kOutputExists, and
  // close() puts the new file in place only while the name is still free, in one step that no
  // other writer can come between: of two files written to one name, exactly one is put there
  // and the other fails with kOutputExists.
  std::unique_ptr<OutputFile> createFile(std::string_view path, FileAccess access) override;

 private:
  Existing existing_;
};

}  // namespace morv

#pragma once
// Drives for dialogue tests that never touch files: every operation fails as a missing drive.

#include "common/failure.h"
#include "host/drives.h"

namespace morv::test {

class NullDrives final : public Drives {
 public:
  DirectoryListing list(std::string_view) override { throw Failure("Path not found"); }
  std::string readFile(std::string_view, std::size_t) override { throw Failure("Path not found"); }
  std::unique_ptr<OutputFile> createFile(std::string_view, FileAccess) override {
    throw Failure("Path not found");
  }
};

}  // namespace morv::test

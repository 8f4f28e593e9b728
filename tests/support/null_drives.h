#pragma once
// Drives for dialogue tests that never touch files: every operation fails as a missing folder.

#include "common/failure.h"
#include "files/drives.h"
#include "files/posix_file.h"

namespace morv::test {

class NullDrives final : public Drives {
 public:
  DirectoryListing list(std::string_view) override { throw Failure(FailureKind::PathNotFound); }
  InputFile readInput(std::string_view, std::size_t) override {
    throw Failure(FailureKind::PathNotFound);
  }
  std::unique_ptr<OutputFile> createOutput(std::string_view, const OutputRules&) override {
    throw Failure(FailureKind::PathNotFound);
  }
};

}  // namespace morv::test

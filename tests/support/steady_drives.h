#pragma once
// Drives that pass every call on to other drives (real ones, over a temporary directory) but
// give every listing the same free space, so that a screen showing a listing can be compared
// whole: the real figure moves with whatever else the machine writes.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "files/drives.h"

namespace morv::test {

class SteadyDrives final : public Drives {
 public:
  static constexpr double kFreeBytes = 123456789;

  explicit SteadyDrives(Drives& target) : target_(target) {}

  DirectoryListing list(std::string_view driveText) override {
    DirectoryListing listing = target_.list(driveText);
    listing.freeBytes = kFreeBytes;
    return listing;
  }
  InputFile readInput(std::string_view typedName, std::size_t maxBytes) override {
    return target_.readInput(typedName, maxBytes);
  }
  std::unique_ptr<OutputFile> createOutput(std::string_view typedName,
                                           const OutputRules& rules) override {
    return target_.createOutput(typedName, rules);
  }
  std::map<std::string, Failure> completeFolder(std::string_view typedFolder) override {
    return target_.completeFolder(typedFolder);
  }

 private:
  Drives& target_;
};

}  // namespace morv::test

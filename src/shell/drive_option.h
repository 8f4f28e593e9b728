#pragma once
// The "--drive L=DIR" option of the interactive program: which directory of the host a drive
// letter names.

#include <filesystem>
#include <string_view>

namespace morv {

struct DriveMapping {
  char letter = 'C';  // upper case
  std::filesystem::path directory;
};

// Parses the text of one "--drive" option: a drive letter (either case), "=" and a directory.
// Throws Failure quoting the text when it is not of that form.
DriveMapping parseDriveOption(std::string_view text);

}  // namespace morv

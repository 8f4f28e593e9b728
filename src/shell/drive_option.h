#pragma once
// The "--drive L=DIR" options of the interactive program: which directory of the host a drive
// letter names.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace morv {

struct DriveMapping {
  char letter = 'C';  // upper case
  std::filesystem::path directory;
};

// Parses the text of one "--drive" option: a drive letter (either case), "=" and a directory.
// Throws Failure quoting the text when it is not of that form.
DriveMapping parseDriveOption(std::string_view text);

// The directory of each drive letter mapped by the interactive program's arguments, each
// "--drive L=DIR" or "--drive=L=DIR". Throws Failure with the reason for any other argument, a
// "--drive" without its value, a text parseDriveOption refuses and a letter given twice.
std::map<char, std::filesystem::path> parseDriveOptions(const std::vector<std::string>& args);

}  // namespace morv

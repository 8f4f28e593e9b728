/*
 * Turns the interactive program's arguments into a map from drive letter to host directory.
 * parseDriveOptions takes the text after either form of the option and hands it to
 * parseDriveOption; the first argument that does not fit ends the walk with a Failure.
 */
#include "shell/drive_option.h"

#include <string>

#include "common/ascii.h"
#include "common/failure.h"

namespace morv {

DriveMapping parseDriveOption(std::string_view text) {
  // The size is tested first, so both indexes exist; it also refuses "D=", which has no directory.
  if (text.size() < 3 || !isAsciiLetter(text[0]) || text[1] != '=') {
    throw Failure("Bad drive option \"" + std::string(text) +
                  "\": expected a drive letter, \"=\" and a directory, such as D=/home/me/keys");
  }
  return {asciiUpper(text[0]), std::filesystem::path(text.substr(2))};
}

std::map<char, std::filesystem::path> parseDriveOptions(const std::vector<std::string>& args) {
  std::map<char, std::filesystem::path> drives;
  constexpr std::string_view kDriveOption = "--drive";
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string value;
    if (args[i] == kDriveOption) {
      if (i + 1 == args.size()) throw Failure("'--drive' needs a value, such as A=/media/usb");
      value = args[++i];
    } else if (args[i].starts_with(std::string(kDriveOption) + "=")) {
      value = args[i].substr(kDriveOption.size() + 1);
    } else {
      throw Failure("unknown argument '" + args[i] + "'");
    }
    const DriveMapping drive = parseDriveOption(value);
    // Letters are upper case by now, so "d=/a" after "D=/b" counts as a repeat.
    if (!drives.emplace(drive.letter, drive.directory).second) {
      throw Failure("drive " + std::string(1, drive.letter) + ": is given twice");
    }
  }
  return drives;
}

}  // namespace morv

/*
 * Splits "d=/media/usb" into drive letter D and the directory /media/usb.
 */
#include "shell/drive_option.h"

#include <string>

#include "common/ascii.h"
#include "common/failure.h"

namespace morv {

DriveMapping parseDriveOption(std::string_view text) {
  // Three characters is the shortest form, "A=/"; the size test also guards both index reads.
  if (text.size() < 3 || !isAsciiLetter(text[0]) || text[1] != '=') {
    throw Failure("Bad drive option \"" + std::string(text) +
                  "\": expected a drive letter, \"=\" and a directory, such as D=/home/me/keys");
  }
  return {asciiUpper(text[0]), std::filesystem::path(text.substr(2))};
}

}  // namespace morv

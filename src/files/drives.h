#pragma once
// Lettered drives: "A:" to "Z:" each name a directory of the host, or no drive at all. File names
// are given as the user typed them: an optional drive text, then a DOS-style path, in the code
// page 437 bytes the keyboard gives; the names of a listing are in those bytes too.

#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"

namespace morv {

struct DirectoryEntry {
  std::string name;       // the name without its extension
  std::string extension;  // without the dot; empty when there is none
  bool isDirectory = false;
};

struct DirectoryListing {
  std::string directory;  // the drive text, a backslash and the path of the current directory
  std::vector<DirectoryEntry> entries;  // hidden entries excepted, in name order
  double freeBytes = 0;
};

// The files of the menu's dialogues, named as the user types them, with the listing of a drive's
// folder that the dialogues show before asking for a name.
class Drives : public Files {
 public:
  // The listing of the current directory of the drive ("C:"). Throws Failure when the text names
  // no drive or the directory cannot be read.
  virtual DirectoryListing list(std::string_view driveText) = 0;
};

}  // namespace morv

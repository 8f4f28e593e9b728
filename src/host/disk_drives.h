#pragma once
// Lettered drives over directories of the host. C: is the directory the program was started in;
// "--drive L=DIR" options map further letters; every other letter names no drive. A drive's
// current directory is always its root, so a name without a drive text and one with "C:" find the
// same file.
//
// Names are taken as users type them on a DOS machine: backslashes or slashes, any letter case.
// Each part of a path finds the entry that matches it exactly, else the one entry that matches it
// ignoring case; where two entries differ only in case, only the exact spelling finds either.
// Only a to z have a case. Host names are UTF-8: a typed byte above 127 stands for its code page
// 437 glyph, and a listing shows each character of a host name as its byte, or as "?" where the
// code page has none (such a name cannot be typed) or the name is not valid UTF-8.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "host/drives.h"

namespace morv {

struct DriveMapping {
  char letter = 'C';  // upper case
  std::filesystem::path directory;
};

// Parses the text of one "--drive" option: a drive letter (either case), "=" and a directory.
// Throws Failure quoting the text when it is not of that form.
DriveMapping parseDriveOption(std::string_view text);

// The bytes of a regular file of the host, but no more than the first maxBytes of them. The file
// is opened without blocking and refused unless it is a regular file, so that a pipe or a device
// under the name cannot hang the program. Fails with the texts of DiskDrives.
std::string readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

class DiskDrives final : public Drives {
 public:
  // Maps C: to startDirectory and each letter of extraDrives (either case) to its directory; an
  // extra mapping of C takes the place of the start directory. Relative directories are taken
  // from the current directory at construction. Throws Failure for a key that is not a letter.
  DiskDrives(const std::filesystem::path& startDirectory,
             const std::map<char, std::filesystem::path>& extraDrives);

  // Texts of the failures, shown to the user as they stand.
  static constexpr const char* kBadFileName = "Bad file name";
  static constexpr const char* kInvalidDrive = "Invalid drive";
  static constexpr const char* kPathNotFound = "Path not found";
  static constexpr const char* kFileNotFound = "File not found";
  static constexpr const char* kAccessDenied = "Access denied";
  static constexpr const char* kDiskFull = "Disk full";

  DirectoryListing list(std::string_view driveText) override;
  std::string readFile(std::string_view typedName, std::size_t maxBytes) override;
  // The file is written under a hidden temporary name in the target's directory and renamed over
  // the target by close(), so a failed or abandoned write never leaves half a key file behind.
  // A name that matches an existing file ignoring case replaces that file. Everything that can
  // be known before writing (drive, folders, permission, a folder of that name) fails here.
  std::unique_ptr<OutputFile> createFile(std::string_view typedName, FileAccess access) override;

 private:
  struct ResolvedName {
    std::filesystem::path path;
    bool exists = false;
  };

  const std::filesystem::path& rootOf(char driveLetter) const;
  ResolvedName resolve(std::string_view typedName) const;

  std::map<char, std::filesystem::path> roots_;  // by upper-case letter
};

}  // namespace morv

#pragma once
// Lettered drives over directories of the host. C: is the directory the program was started in;
// "--drive L=DIR" options map further letters; every other letter names no drive. A drive's
// current directory is always its root, so a name without a drive text and one with "C:" find the
// same file.
//
// Names are taken as users type them on a DOS machine (the grammar of files/dos_path.h), in any
// letter case. Each part of a path finds the entry that matches it exactly, else the one entry that
// matches it ignoring case; where two entries differ only in case, only the exact spelling finds
// either. Only a to z have a case. Host names are UTF-8: a typed byte above 127 stands for its code
// page 437 glyph, and a listing shows each character of a host name as its byte, or as "?" where
// the code page has none (such a name cannot be typed) or the name is not valid UTF-8.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "files/drives.h"
#include "files/output_file.h"
#include "files/posix_file.h"

namespace morv {

class DiskDrives final : public Drives {
 public:
  // Maps C: to startDirectory and each letter of extraDrives (either case) to its directory; an
  // extra mapping of C takes the place of the start directory. Relative directories are taken
  // from the current directory at construction. Throws Failure for a key that is not a letter.
  // Files made OwnerOnly get their mode by `changeMode` (a stand-in that refuses, in tests).
  DiskDrives(const std::filesystem::path& startDirectory,
             const std::map<char, std::filesystem::path>& extraDrives,
             ChangeMode changeMode = ::fchmod);
  DiskDrives(const DiskDrives&) = delete;
  DiskDrives& operator=(const DiskDrives&) = delete;

  // The texts of the failures (those of files/posix_file.h), shown to the user as they stand.
  static constexpr const char* kBadFileName = morv::kBadFileName;
  static constexpr const char* kInvalidDrive = morv::kInvalidDrive;
  static constexpr const char* kPathNotFound = morv::kPathNotFound;
  static constexpr const char* kFileNotFound = morv::kFileNotFound;
  static constexpr const char* kAccessDenied = morv::kAccessDenied;
  static constexpr const char* kDiskFull = morv::kDiskFull;

  DirectoryListing list(std::string_view driveText) override;
  // Only regular files are read: anything else under the name is refused ("Access denied").
  InputFile readInput(std::string_view typedName, std::size_t maxBytes) override;
  // The file is written by the one writer (files/output_file.h): unnamed or under a hidden
  // temporary name in the target's folder, given the target's name by close(), so a failed or
  // abandoned write never leaves half a key file behind.
  // A name that matches an existing file ignoring case replaces that file. Everything that can
  // be known before writing (drive, folders, permission, a folder of that name) fails here. On a
  // file system that refuses to make a file private, the file reports privacyRefused().
  std::unique_ptr<OutputFile> createOutput(std::string_view typedName,
                                           const OutputRules& rules) override;

 private:
  struct ResolvedName {
    std::filesystem::path path;
    bool exists = false;
  };

  const std::filesystem::path& rootOf(char driveLetter) const;
  ResolvedName resolve(std::string_view typedName) const;

  std::map<char, std::filesystem::path> roots_;  // by upper-case letter
  ChangeMode changeMode_;
};

}  // namespace morv

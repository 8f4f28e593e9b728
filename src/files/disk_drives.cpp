#include "files/disk_drives.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/ascii.h"
#include "common/failure.h"
#include "display/cp437.h"
#include "files/dos_path.h"
#include "files/output_file.h"
#include "files/posix_file.h"

namespace morv {

namespace {

namespace fs = std::filesystem;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

bool lessIgnoringCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(asciiLower(x)) < static_cast<unsigned char>(asciiLower(y));
  });
}

struct DirectoryCloser {
  void operator()(DIR* directory) const noexcept { ::closedir(directory); }
};

// The names in a directory, "." and ".." excepted. A directory that cannot be opened fails with
// the errno of opendir, so that callers can tell a missing folder from a locked one.
std::vector<std::string> namesIn(const fs::path& directory) {
  const std::unique_ptr<DIR, DirectoryCloser> handle(::opendir(directory.c_str()));
  if (!handle) failWithErrno(errno, FailureKind::PathNotFound);
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(handle.get());
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  if (errno != 0) failWithErrno(errno, FailureKind::PathNotFound);
  return names;
}

std::optional<struct stat> statOf(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return status;
}

bool isDirectory(const fs::path& path) {
  const auto status = statOf(path);
  return status && S_ISDIR(status->st_mode);
}

// The entry of `directory` that `host` (a name in the host's spelling) names: the exact spelling,
// else the only entry that matches ignoring case. Nothing when there is none, or when several
// match and none exactly.
std::optional<std::string> findEntry(const fs::path& directory, const std::string& host) {
  struct stat status {};
  if (::stat((directory / host).c_str(), &status) == 0) return host;
  if (errno != ENOENT) failWithErrno(errno, FailureKind::PathNotFound);
  std::vector<std::string> names;
  try {
    names = namesIn(directory);
  } catch (const Failure&) {
    // A folder we may search but not read still finds names spelt exactly; a missing folder
    // finds nothing at all.
    if (!statOf(directory)) throw Failure(FailureKind::PathNotFound);
    return std::nullopt;
  }
  std::optional<std::string> match;
  for (auto& name : names) {
    if (!equalsIgnoringCase(name, host)) continue;
    if (match) return std::nullopt;
    match = std::move(name);
  }
  return match;
}

// As std::filesystem::absolute: a relative path under the working folder; an empty path, or any
// where the working folder cannot be named, as given.
fs::path absoluteOrAsGiven(const fs::path& directory) {
  if (directory.empty() || directory.is_absolute()) return directory;
  const std::optional<fs::path> working = workingFolder();
  return working ? *working / directory : directory;
}

DirectoryEntry entryFor(const fs::path& directory, const std::string& hostName) {
  DirectoryEntry entry;
  const std::string shown = typedNameOfHost(hostName);
  const std::size_t dot = shown.rfind('.');
  entry.name = shown.substr(0, dot);
  if (dot != std::string::npos) entry.extension = shown.substr(dot + 1);
  entry.isDirectory = isDirectory(directory / hostName);
  return entry;
}

}  // namespace

DiskDrives::DiskDrives(const fs::path& startDirectory, const std::map<char, fs::path>& extraDrives,
                       ChangeMode changeMode)
    : changeMode_(changeMode) {
  roots_['C'] = absoluteOrAsGiven(startDirectory);
  for (const auto& [letter, directory] : extraDrives) {
    if (!isAsciiLetter(letter))
      throw Failure("Bad drive letter \"" + std::string(1, letter) + "\"");
    roots_[asciiUpper(letter)] = absoluteOrAsGiven(directory);
  }
}

const fs::path& DiskDrives::rootOf(char driveLetter) const {
  const auto found = roots_.find(asciiUpper(driveLetter));
  if (!isAsciiLetter(driveLetter) || found == roots_.end())
    throw Failure(FailureKind::InvalidDrive);
  return found->second;
}

DiskDrives::ResolvedName DiskDrives::resolve(std::string_view typedName) const {
  const DosPath name = parseDosPath(typedName);
  fs::path current = rootOf(name.drive.value_or('C'));
  for (std::size_t i = 0; i + 1 < name.parts.size(); ++i) {
    const auto folder = findEntry(current, hostNameOfTyped(name.parts[i]));
    if (!folder) throw Failure(FailureKind::PathNotFound);
    // A file on the way fails at the next look-up, whose stat gives ENOTDIR.
    current /= *folder;
  }
  const std::string file = hostNameOfTyped(name.parts.back());
  const auto found = findEntry(current, file);
  return {current / found.value_or(file), found.has_value()};
}

DirectoryListing DiskDrives::list(std::string_view driveText) {
  const auto drive = parseDriveText(driveText);
  if (!drive) throw Failure(FailureKind::InvalidDrive);
  const fs::path& root = rootOf(*drive);
  std::vector<std::string> names = namesIn(root);
  std::erase_if(names, [](const std::string& name) { return name.front() == '.'; });
  // Ties between names differing only in case still need a fixed order.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    if (lessIgnoringCase(a, b)) return true;
    return !lessIgnoringCase(b, a) && a < b;
  });

  DirectoryListing listing;
  listing.directory = std::string{*drive, ':', '\\'};
  for (const auto& name : names) listing.entries.push_back(entryFor(root, name));
  struct statvfs volume {};
  if (::statvfs(root.c_str(), &volume) != 0) failWithErrno(errno, FailureKind::PathNotFound);
  listing.freeBytes = static_cast<double>(volume.f_bavail) * static_cast<double>(volume.f_frsize);
  return listing;
}

InputFile DiskDrives::readInput(std::string_view typedName, std::size_t maxBytes) {
  const ResolvedName target = resolve(typedName);
  if (!target.exists) throw Failure(FailureKind::FileNotFound);
  return readRegularInput(target.path, maxBytes);
}

std::unique_ptr<OutputFile> DiskDrives::createOutput(std::string_view typedName,
                                                     const OutputRules& rules) {
  const ResolvedName target = resolve(typedName);
  if (target.exists) {
    // The drives' own screens say "Access denied" for anything but a file the user may write,
    // as opening it for writing would; the writer's own words for these are the batch tool's.
    const auto status = statOf(target.path);
    if (status && !S_ISREG(status->st_mode)) throw Failure(FailureKind::AccessDenied);
    if (status && ::access(target.path.c_str(), W_OK) != 0)
      failWithErrno(errno, FailureKind::PathNotFound);
  }
  WriterHooks hooks;
  hooks.changeMode = changeMode_;
  return createOutputAt(target.path, rules, hooks);
}

}  // namespace morv

#include "host/disk_drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/ascii.h"
#include "common/failure.h"
#include "display/cp437.h"

namespace morv {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kWriteBufferBytes = 64 * 1024;
constexpr std::size_t kReadChunkBytes = 64 * 1024;
constexpr int kTemporaryNameAttempts = 100;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

bool lessIgnoringCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(asciiLower(x)) < static_cast<unsigned char>(asciiLower(y));
  });
}

// The characters DOS refuses in a name; the colon is judged apart, as it may end a drive text.
bool isRefusedInName(char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code < 0x20 || code == 0x7F) return true;
  return std::string_view("*?\"<>|").find(c) != std::string_view::npos;
}

// Turns the errno of a failed call into the text the user sees. What a missing entry means
// depends on the call: a missing file to open, or a missing folder on the way to it.
[[noreturn]] void failWithErrno(int error, const char* missingText) {
  switch (error) {
    case ENOENT: throw Failure(missingText);
    case ENOTDIR:
    case ELOOP: throw Failure(DiskDrives::kPathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: throw Failure(DiskDrives::kAccessDenied);
    case ENAMETOOLONG: throw Failure(DiskDrives::kBadFileName);
    case ENOSPC:
    case EDQUOT: throw Failure(DiskDrives::kDiskFull);
    default: throw Failure("File error: " + std::generic_category().message(error));
  }
}

class FileDescriptor final {
 public:
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  // Closes now, so that the caller sees the error a destructor would have to swallow (a network
  // file system may report a failed write only here).
  int closeNow() noexcept {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

struct DirectoryCloser {
  void operator()(DIR* directory) const noexcept { ::closedir(directory); }
};

// The names in a directory, "." and ".." excepted. A directory that cannot be opened fails with
// the errno of opendir, so that callers can tell a missing folder from a locked one.
std::vector<std::string> namesIn(const fs::path& directory) {
  const std::unique_ptr<DIR, DirectoryCloser> handle(::opendir(directory.c_str()));
  if (!handle) failWithErrno(errno, DiskDrives::kPathNotFound);
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(handle.get());
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  if (errno != 0) failWithErrno(errno, DiskDrives::kPathNotFound);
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

// The entry of `directory` that `typed` names: the exact spelling, else the only entry that
// matches ignoring case. Nothing when there is none, or when several match and none exactly.
std::optional<std::string> findEntry(const fs::path& directory, const std::string& typed) {
  struct stat status {};
  if (::stat((directory / typed).c_str(), &status) == 0) return typed;
  if (errno != ENOENT) failWithErrno(errno, DiskDrives::kPathNotFound);
  std::vector<std::string> names;
  try {
    names = namesIn(directory);
  } catch (const Failure&) {
    // A folder we may search but not read still finds names spelt exactly; a missing folder
    // finds nothing at all.
    if (!statOf(directory)) throw Failure(DiskDrives::kPathNotFound);
    return std::nullopt;
  }
  std::optional<std::string> match;
  for (auto& name : names) {
    if (!equalsIgnoringCase(name, typed)) continue;
    if (match) return std::nullopt;
    match = std::move(name);
  }
  return match;
}

// The host's UTF-8 spelling of a typed name, whose bytes above 127 are code page glyphs.
std::string hostSpelling(std::string_view typed) {
  std::string host;
  for (const char c : typed) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      host += c;
    } else {
      host += cp437ToUtf8(byte);
    }
  }
  return host;
}

struct Utf8Character {
  std::size_t length = 0;
  char32_t codePoint = 0;
};

// The UTF-8 character at the start of `text`; nothing when its first byte does not begin a
// well-formed sequence (a stray or missing continuation, an overlong form, a surrogate).
std::optional<Utf8Character> firstUtf8Character(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  if (lead < 0x80) return Utf8Character{1, lead};
  Utf8Character character;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    character = {2, static_cast<char32_t>(lead & 0x1F)};
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    character = {3, static_cast<char32_t>(lead & 0x0F)};
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    character = {4, static_cast<char32_t>(lead & 0x07)};
    least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < character.length) return std::nullopt;
  for (std::size_t i = 1; i < character.length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    character.codePoint = static_cast<char32_t>((character.codePoint << 6) | (next & 0x3Fu));
  }
  const char32_t c = character.codePoint;
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return character;
}

// A host name as the code page bytes the user would type for it. A character the code page has
// no byte for, and each byte that is not part of valid UTF-8, shows as '?': no typed name may
// hold one, so the user sees such a name but cannot open it.
std::string typedSpelling(std::string_view host) {
  std::string typed;
  while (!host.empty()) {
    const auto character = firstUtf8Character(host);
    const auto byte = character ? unicodeToCp437(character->codePoint) : std::nullopt;
    typed += byte ? static_cast<char>(*byte) : '?';
    host.remove_prefix(character ? character->length : 1);
  }
  return typed;
}

struct TypedName {
  char drive = 'C';
  // In the host's spelling; ".", ".." and empty parts already taken out.
  std::vector<std::string> parts;
};

// Splits a typed name into its drive and the parts of its path below the drive root. Without a
// drive text the name is on C:, whose current directory is its root, so a leading backslash
// changes nothing; ".." at the root stays at the root, as it does on DOS.
TypedName parseTypedName(std::string_view typed) {
  if (typed.empty() || std::any_of(typed.begin(), typed.end(), isRefusedInName)) {
    throw Failure(DiskDrives::kBadFileName);
  }
  TypedName name;
  if (typed.size() >= 2 && typed[1] == ':' && typed[0] != ':') {
    name.drive = typed[0];
    typed.remove_prefix(2);
  }
  // A second colon is a drive text typed again in front of a name that already has one.
  if (typed.empty() || typed.find(':') != std::string_view::npos) {
    throw Failure(DiskDrives::kBadFileName);
  }
  std::size_t start = 0;
  while (start <= typed.size()) {
    const std::size_t end = std::min(typed.find_first_of("\\/", start), typed.size());
    const std::string_view part = typed.substr(start, end - start);
    if (part == "..") {
      if (!name.parts.empty()) name.parts.pop_back();
    } else if (!part.empty() && part != ".") {
      name.parts.push_back(hostSpelling(part));
    }
    start = end + 1;
  }
  // What is left names a folder (the root), not a file.
  if (name.parts.empty()) throw Failure(DiskDrives::kBadFileName);
  return name;
}

std::string randomHex() {
  std::random_device device;
  const auto value = (static_cast<unsigned long long>(device()) << 32) ^ device();
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", value);
  return text;
}

// A writer whose bytes go to a hidden temporary file beside the target until close() renames it
// over the target.
class ReplacingFile final : public OutputFile {
 public:
  ReplacingFile(fs::path target, FileAccess access)
      : target_(std::move(target)), fd_(openTemporary(target_.parent_path(), access, temporary_)) {
    // A umask such as 0277 would leave the owner unable to write a key file back later.
    if (access == FileAccess::OwnerOnly && ::fchmod(fd_.get(), 0600) != 0) {
      const int error = errno;
      ::unlink(temporary_.c_str());
      failWithErrno(error, DiskDrives::kPathNotFound);
    }
  }

  ~ReplacingFile() override {
    if (!replaced_) ::unlink(temporary_.c_str());
  }

  void write(std::string_view bytes) override {
    if (replaced_) throw Failure("File already closed");
    buffer_.append(bytes);
    if (buffer_.size() >= kWriteBufferBytes) flush();
  }

  void close() override {
    if (replaced_) throw Failure("File already closed");
    flush();
    // The rename must not reach the disk before the bytes do, or a crash could leave an empty
    // file where the old one was.
    // EINVAL: the file system keeps nothing it could flush.
    if (::fsync(fd_.get()) != 0 && errno != EINVAL) failWithErrno(errno, DiskDrives::kPathNotFound);
    if (fd_.closeNow() != 0) failWithErrno(errno, DiskDrives::kPathNotFound);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      failWithErrno(errno, DiskDrives::kPathNotFound);
    }
    replaced_ = true;
  }

 private:
  // Creates the temporary file under a fresh hidden name in the target's folder.
  static int openTemporary(const fs::path& folder, FileAccess access, fs::path& temporary) {
    const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
      temporary = folder / (".morv-" + randomHex() + ".tmp");
      const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd >= 0) return fd;
      if (errno != EEXIST) failWithErrno(errno, DiskDrives::kPathNotFound);
    }
    failWithErrno(EEXIST, DiskDrives::kPathNotFound);
  }

  void flush() {
    std::string_view rest = buffer_;
    while (!rest.empty()) {
      const ssize_t written = ::write(fd_.get(), rest.data(), rest.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        failWithErrno(errno, DiskDrives::kPathNotFound);
      }
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
    buffer_.clear();
  }

  fs::path target_;
  fs::path temporary_;
  FileDescriptor fd_;
  std::string buffer_;
  bool replaced_ = false;
};

std::string readUpTo(const FileDescriptor& fd, std::size_t maxBytes) {
  std::string bytes;
  char chunk[kReadChunkBytes];
  while (bytes.size() < maxBytes) {
    const ssize_t got = ::read(fd.get(), chunk, std::min(sizeof chunk, maxBytes - bytes.size()));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      failWithErrno(errno, DiskDrives::kFileNotFound);
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

fs::path absoluteOrAsGiven(const fs::path& directory) {
  std::error_code error;
  fs::path absolute = fs::absolute(directory, error);
  return error ? directory : absolute;
}

DirectoryEntry entryFor(const fs::path& directory, const std::string& hostName) {
  DirectoryEntry entry;
  const std::string shown = typedSpelling(hostName);
  const std::size_t dot = shown.rfind('.');
  entry.name = shown.substr(0, dot);
  if (dot != std::string::npos) entry.extension = shown.substr(dot + 1);
  entry.isDirectory = isDirectory(directory / hostName);
  return entry;
}

}  // namespace

std::string readRegularFile(const fs::path& path, std::size_t maxBytes) {
  // Non-blocking, so that a pipe under the name cannot hang the program before the check below
  // refuses it.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) failWithErrno(errno, DiskDrives::kFileNotFound);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) failWithErrno(errno, DiskDrives::kFileNotFound);
  if (!S_ISREG(status.st_mode)) throw Failure(DiskDrives::kAccessDenied);
  return readUpTo(fd, maxBytes);
}

DriveMapping parseDriveOption(std::string_view text) {
  if (text.size() < 3 || !isAsciiLetter(text[0]) || text[1] != '=') {
    throw Failure("Bad drive option \"" + std::string(text) +
                  "\": expected a drive letter, \"=\" and a directory, such as D=/home/me/keys");
  }
  return {asciiUpper(text[0]), fs::path(text.substr(2))};
}

DiskDrives::DiskDrives(const fs::path& startDirectory,
                       const std::map<char, fs::path>& extraDrives) {
  roots_['C'] = absoluteOrAsGiven(startDirectory);
  for (const auto& [letter, directory] : extraDrives) {
    if (!isAsciiLetter(letter))
      throw Failure("Bad drive letter \"" + std::string(1, letter) + "\"");
    roots_[asciiUpper(letter)] = absoluteOrAsGiven(directory);
  }
}

const fs::path& DiskDrives::rootOf(char driveLetter) const {
  const auto found = roots_.find(asciiUpper(driveLetter));
  if (!isAsciiLetter(driveLetter) || found == roots_.end()) throw Failure(kInvalidDrive);
  return found->second;
}

DiskDrives::ResolvedName DiskDrives::resolve(std::string_view typedName) const {
  const TypedName name = parseTypedName(typedName);
  fs::path current = rootOf(name.drive);
  for (std::size_t i = 0; i + 1 < name.parts.size(); ++i) {
    const auto folder = findEntry(current, name.parts[i]);
    if (!folder) throw Failure(kPathNotFound);
    // A file on the way fails at the next look-up, whose stat gives ENOTDIR.
    current /= *folder;
  }
  const auto file = findEntry(current, name.parts.back());
  return {current / file.value_or(name.parts.back()), file.has_value()};
}

DirectoryListing DiskDrives::list(std::string_view driveText) {
  if (driveText.size() != 2 || driveText[1] != ':') throw Failure(kInvalidDrive);
  const fs::path& root = rootOf(driveText[0]);
  std::vector<std::string> names = namesIn(root);
  std::erase_if(names, [](const std::string& name) { return name.front() == '.'; });
  // Ties between names differing only in case still need a fixed order.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    if (lessIgnoringCase(a, b)) return true;
    return !lessIgnoringCase(b, a) && a < b;
  });

  DirectoryListing listing;
  listing.directory = std::string{asciiUpper(driveText[0]), ':', '\\'};
  for (const auto& name : names) listing.entries.push_back(entryFor(root, name));
  struct statvfs volume {};
  if (::statvfs(root.c_str(), &volume) != 0) failWithErrno(errno, kPathNotFound);
  listing.freeBytes = static_cast<double>(volume.f_bavail) * static_cast<double>(volume.f_frsize);
  return listing;
}

std::string DiskDrives::readFile(std::string_view typedName, std::size_t maxBytes) {
  const ResolvedName target = resolve(typedName);
  if (!target.exists) throw Failure(kFileNotFound);
  return readRegularFile(target.path, maxBytes);
}

std::unique_ptr<OutputFile> DiskDrives::createFile(std::string_view typedName, FileAccess access) {
  const ResolvedName target = resolve(typedName);
  if (target.exists) {
    // The rename would replace a read-only file or a folder's entry without asking; refuse as
    // opening it for writing would.
    const auto status = statOf(target.path);
    if (status && !S_ISREG(status->st_mode)) throw Failure(kAccessDenied);
    if (status && ::access(target.path.c_str(), W_OK) != 0) failWithErrno(errno, kPathNotFound);
  }
  return std::make_unique<ReplacingFile>(target.path, access);
}

}  // namespace morv

#pragma once
// Files of the host through POSIX calls: the one place where an errno becomes the text the user
// sees, a file descriptor that closes itself, whole-file reading with a cap, and the writer that
// replaces a file only once all of its bytes are safely written.

#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "host/drives.h"

namespace morv {

// Texts of the file failures, shown to the user as they stand.
inline constexpr const char* kBadFileName = "Bad file name";
inline constexpr const char* kInvalidDrive = "Invalid drive";
inline constexpr const char* kPathNotFound = "Path not found";
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kAccessDenied = "Access denied";
inline constexpr const char* kDiskFull = "Disk full";
// Written to or closed after close().
inline constexpr const char* kFileAlreadyClosed = "File already closed";

// Throws the Failure the user sees for the errno of a failed call. What a missing entry means
// depends on the call: a missing file to open, or a missing folder on the way to it, so the
// caller gives the text for ENOENT. An errno without a text of its own fails as "File error: "
// and the host's description of it.
[[noreturn]] void failWithErrno(int error, const char* missingText);

// Owns an open file descriptor and closes it when destroyed.
class FileDescriptor final {
 public:
  // Takes over `fd`; a negative value holds nothing.
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  // Closes now and returns what close() returned (errno is set on -1), so that the caller sees
  // the error a destructor would have to swallow: a network file system may report a failed
  // write only here. Afterwards the handle holds nothing.
  int closeNow() noexcept;

 private:
  int fd_;
};

// The bytes read from `fd` until its end, but no more than maxBytes of them. Throws Failure when
// a read fails (ENOENT reads as "File not found").
std::string readUpTo(const FileDescriptor& fd, std::size_t maxBytes);

// The bytes of a regular file of the host, but no more than the first maxBytes of them. The file
// is opened without blocking and refused ("Access denied") unless it is a regular file, so that a
// pipe or a device under the name cannot hang the program. Throws Failure when it cannot be opened
// ("File not found" when it does not exist) or read.
std::string readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

// A directory named where a file is to be read.
inline constexpr const char* kIsADirectory = "is a directory";

// The bytes of a regular file or of a pipe (a named one, or the /dev/fd name a shell gives to
// <(...)), but no more than the first maxBytes of them. A pipe is read until its writer closes
// it or maxBytes have come. A named pipe that no program has open for writing is waited on for
// `writerWait`: a writer that opens it in that time is read as above, and without one the read
// fails ("no program wrote to the pipe in N seconds") rather than hang a script for ever. A
// directory fails as kIsADirectory, anything else that is neither (a device, a socket) as
// "Access denied", so that a terminal or a device under the name cannot hang the program. Throws
// Failure when it cannot be opened ("File not found" when it does not exist) or read.
std::string readFileOrPipe(const std::filesystem::path& path, std::size_t maxBytes,
                           std::chrono::milliseconds writerWait);

// How the mode of an open file is changed: ::fchmod, or a stand-in that refuses, in tests.
using ChangeMode = int (*)(int fd, mode_t mode);

// Starts writing `target`. The bytes go to a hidden temporary file in the target's folder, which
// close() syncs to the disk and renames over the target, so the target holds either its old bytes
// or all the new ones, whatever fails or however the program ends. The first failed write or
// close, like destroying the writer before a successful close(), ends the writer and removes its
// temporary file at once; later calls throw "File already closed". OwnerOnly files get mode 0600
// whatever the umask is, by `changeMode`; where the file system refuses that (EPERM or
// EOPNOTSUPP) the file is written all the same and reports privacyRefused(). Throws Failure when
// the temporary file cannot be created ("Path not found" when the folder does not exist).
std::unique_ptr<OutputFile> createReplacingFile(const std::filesystem::path& target,
                                                FileAccess access,
                                                ChangeMode changeMode = ::fchmod);

}  // namespace morv

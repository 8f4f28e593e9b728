#pragma once
// Files of the host through POSIX calls: the one place where an errno becomes the text the user
// sees, a file descriptor that closes itself, and whole-file reading with a cap. The writer of
// output files is files/output_file.h.

#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "common/failure.h"
#include "common/secret_text.h"
#include "files/drives.h"
#include "files/files.h"

namespace morv {

// Throws the Failure the user sees for the errno of a failed call. What a missing entry means
// depends on the call: a missing file to open, or a missing folder on the way to it, so the
// caller gives the kind for ENOENT. An errno without a kind of its own fails as a FileError:
// "File error: " and the host's description of it. The failure keeps the errno
// (Failure::systemError), for the batch tool to tell it in the system's words.
[[noreturn]] void failWithErrno(int error, FailureKind missing);

// Owns an open file descriptor and closes it when destroyed.
class FileDescriptor final {
 public:
  // Takes over `fd`; a negative value holds nothing.
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ~FileDescriptor();
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset(other.fd_);
      other.fd_ = -1;
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  // Closes now and returns what close() returned (errno is set on -1), so that the caller sees
  // the error a destructor would have to swallow: a network file system may report a failed
  // write only here. Afterwards the handle holds nothing.
  int closeNow() noexcept;
  // Closes what it holds and takes over `fd` instead.
  void reset(int fd) noexcept;

 private:
  int fd_;
};

// The bytes read from `fd` until its end, but no more than maxBytes of them, read in place into
// a SecretText: the first read has `firstRoom` bytes (for a regular file, its size and one more),
// and the room doubles as it fills. Throws Failure when a read fails (ENOENT reads as "File not
// found").
SecretText readUpTo(const FileDescriptor& fd, std::size_t maxBytes, std::size_t firstRoom);

// The bytes of a regular file of the host, but no more than the first maxBytes of them. The file
// is opened without blocking and refused ("Access denied") unless it is a regular file, so that a
// pipe or a device under the name cannot hang the program. Throws Failure when it cannot be opened
// ("File not found" when it does not exist) or read.
SecretText readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

// The descriptor that a name of the process's own descriptors stands for: "/dev/stdin" 0,
// "/dev/stdout" 1, "/dev/stderr" 2, "/dev/fd/N" and "/proc/self/fd/N" N. Nothing for any other
// name. A shell's redirection takes these names the same way.
std::optional<int> descriptorNamed(std::string_view name);

// How long a named pipe that no program has open for writing is waited on: enough to start one by
// hand in another terminal, while a script whose writer never comes still ends.
inline constexpr std::chrono::milliseconds kPipeWriterWait{10'000};

// The bytes of the file at `path`, but no more than maxBytes of them, with its identity and
// permission bits. Any file but a directory is read ("is a directory"): a FIFO, a pipe behind
// /dev/fd/N, /dev/stdin or <(...), and a device are read until their end or the cap. A pipe is
// read until its writer closes it; a named pipe is opened without blocking, and one that no
// program opens for writing within `writerWait` fails ("no program wrote to the pipe in N
// seconds") rather than hang a script for ever, while a writer that holds it open is waited on
// (it may be asking for a passphrase). Throws Failure when the file cannot be opened ("File not
// found" when it does not exist) or read.
InputFile readAnyFile(const std::filesystem::path& path, std::size_t maxBytes,
                      std::chrono::milliseconds writerWait = kPipeWriterWait);

// Which file a status describes, and which file a path names now (through links; nothing when
// it names none).
FileIdentity identityOf(const struct stat& status) noexcept;
std::optional<FileIdentity> identityOfPath(const std::filesystem::path& path);

// The names of every entry of the folder at `path` ("." and ".." among them), read in one sweep;
// nothing when the folder cannot be listed (one the user may search and write but not read).
// A name that is not there needs no lookup of its own: on tmpfs a lookup of a missing name is
// never remembered, and each one takes the folder's locks.
std::optional<std::unordered_set<std::string>> entryNamesIn(const std::filesystem::path& path);

// The working folder (getcwd(3)), or nothing (with errno) when it has none the system can name.
// The C++ library's std::filesystem::current_path would do as much, but it would bring that
// library's file streams, and with them its locales, into the program.
std::optional<std::filesystem::path> workingFolder();

// An input of `bytes` read from the file of `status`, with what an output inherits from it.
InputFile inputOf(const struct stat& status, SecretText bytes);

// readRegularFile with the file's identity and permission bits.
InputFile readRegularInput(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace morv

#include "files/posix_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/failure.h"
#include "common/secret_text.h"
#include "common/wipe.h"
#include "files/drives.h"
#include "files/files.h"

namespace morv {

namespace {

namespace fs = std::filesystem;

// The room of the first read where the size is not known beforehand.
constexpr std::size_t kFirstReadBytes = 4096;

// Bytes read in place, up to a cap, into a SecretText (they may be a plaintext or keys, and none
// of them passes through the stack). The room doubles when it is full (up to the cap).
class ReadRoom final {
 public:
  ReadRoom(std::size_t maxBytes, std::size_t firstRoom) : maxBytes_(maxBytes) {
    bytes_.resize(std::min(maxBytes, std::max<std::size_t>(firstRoom, 1)));
  }

  bool full() const { return size_ >= maxBytes_; }
  // One read into the room, made larger first when it is full: what read returned.
  ssize_t readFrom(int fd) {
    if (size_ == bytes_.size()) {
      bytes_.resize(std::min(maxBytes_, std::max(2 * size_, kFirstReadBytes)));
    }
    const ssize_t got = ::read(fd, bytes_.data() + size_, bytes_.size() - size_);
    if (got > 0) size_ += static_cast<std::size_t>(got);
    return got;
  }
  // The bytes read, which the room no longer holds.
  SecretText take() {
    bytes_.resize(size_);
    return std::move(bytes_);
  }

 private:
  std::size_t maxBytes_;
  SecretText bytes_;
  std::size_t size_ = 0;
};

// A regular file's size and one byte more, so that the read after its bytes sees its end; at
// least the room of a first read, since some files (in /proc, or still being written) show a
// size of 0.
std::size_t roomFor(const struct stat& status) {
  return std::max(static_cast<std::size_t>(status.st_size) + 1, kFirstReadBytes);
}

// EFBIG, which a file of this program meets only beyond the limit on file sizes the process was
// given (`ulimit -f`): the message says what the limit is, since nothing else shows it.
std::string fileTooLargeText() {
  std::string text = "File error: File too large";
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    text += " (files may hold at most " + std::to_string(limit.rlim_cur) +
            " bytes here: see ulimit -f)";
  }
  return text;
}

// A wait as the user reads it: "10 seconds", "50 ms".
std::string waitText(std::chrono::milliseconds wait) {
  if (wait.count() % 1000 == 0) return std::to_string(wait.count() / 1000) + " seconds";
  return std::to_string(wait.count()) + " ms";
}

// The bytes of a pipe opened without blocking, up to its end or maxBytes. A read of 0 bytes means
// that no writer has the pipe open: the end of what one wrote, or, before any byte or hang-up was
// seen, that none has come yet, which is waited for until `writerWait` has passed. A read that
// would block means a writer holds it open: its bytes or its close are waited for by poll.
SecretText readPipeUpTo(const FileDescriptor& fd, std::size_t maxBytes,
                        std::chrono::milliseconds writerWait) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + writerWait;
  bool writerSeen = false;
  ReadRoom room(maxBytes, kFirstReadBytes);
  while (!room.full()) {
    const ssize_t got = room.readFrom(fd.get());
    int timeoutMs = -1;
    if (got > 0) {
      writerSeen = true;
      continue;
    }
    if (got == 0) {
      if (writerSeen) break;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        throw Failure("no program wrote to the pipe in " + waitText(writerWait));
      }
      timeoutMs = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 60'000));
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      writerSeen = true;
    } else {
      failWithErrno(errno, FailureKind::FileNotFound);
    }
    pollfd ready{fd.get(), POLLIN, 0};
    const int polled = ::poll(&ready, 1, timeoutMs);
    if (polled < 0 && errno != EINTR) failWithErrno(errno, FailureKind::FileNotFound);
    // A writer that came and went without a byte leaves the pipe hung up and empty.
    if (polled > 0 && (ready.revents & POLLHUP) != 0) writerSeen = true;
  }
  return room.take();
}

}  // namespace

InputFile inputOf(const struct stat& status, SecretText bytes) {
  InputFile input;
  input.bytes = std::move(bytes);
  input.identity = identityOf(status);
  if (S_ISREG(status.st_mode)) {
    input.permissions = status.st_mode & 0777;
    input.regularFile = true;
  }
  return input;
}

FileIdentity identityOf(const struct stat& status) noexcept {
  return {static_cast<unsigned long long>(status.st_dev),
          static_cast<unsigned long long>(status.st_ino)};
}

std::optional<FileIdentity> identityOfPath(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return identityOf(status);
}

std::optional<std::unordered_set<std::string>> entryNamesIn(const fs::path& path) {
  const auto closer = [](DIR* folder) { ::closedir(folder); };
  const std::unique_ptr<DIR, decltype(closer)> folder(::opendir(path.c_str()), closer);
  if (!folder) return std::nullopt;
  std::unordered_set<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(folder.get());
    if (entry == nullptr) break;
    names.emplace(entry->d_name);
  }
  if (errno != 0) return std::nullopt;
  return names;
}

std::optional<fs::path> workingFolder() {
  std::string room(256, '\0');
  for (;;) {
    if (::getcwd(room.data(), room.size()) != nullptr) {
      room.resize(std::char_traits<char>::length(room.c_str()));
      return fs::path(std::move(room));
    }
    if (errno != ERANGE) return std::nullopt;
    room.resize(room.size() * 2);
  }
}

void failWithErrno(int error, FailureKind missing) {
  const auto kindOf = [missing](int code) {
    switch (code) {
      case ENOENT: return missing;
      case ENOTDIR:
      case ELOOP: return FailureKind::PathNotFound;
      case EACCES:
      case EPERM:
      case EISDIR:
      case ETXTBSY: return FailureKind::AccessDenied;
      case EROFS: return FailureKind::ReadOnlyFileSystem;
      case ENAMETOOLONG: return FailureKind::BadFileName;
      case ENOSPC:
      case EDQUOT: return FailureKind::DiskFull;
      default: return FailureKind::FileError;
    }
  };
  const FailureKind kind = kindOf(error);
  if (error == EFBIG) throw Failure(kind, fileTooLargeText()).causedBy(error);
  if (kind != FailureKind::FileError) throw Failure(kind).causedBy(error);
  throw Failure(kind, "File error: " + std::generic_category().message(error)).causedBy(error);
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

void FileDescriptor::reset(int fd) noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int FileDescriptor::closeNow() noexcept {
  const int result = ::close(fd_);
  fd_ = -1;
  return result;
}

SecretText readUpTo(const FileDescriptor& fd, std::size_t maxBytes, std::size_t firstRoom) {
  ReadRoom room(maxBytes, firstRoom);
  while (!room.full()) {
    const ssize_t got = room.readFrom(fd.get());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      failWithErrno(errno, FailureKind::FileNotFound);
    }
  }
  return room.take();
}

SecretText readRegularFile(const fs::path& path, std::size_t maxBytes) {
  return readRegularInput(path, maxBytes).bytes;
}

InputFile readRegularInput(const fs::path& path, std::size_t maxBytes) {
  // Non-blocking, so that a pipe under the name cannot hang the program before the check below
  // refuses it.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) failWithErrno(errno, FailureKind::FileNotFound);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) failWithErrno(errno, FailureKind::FileNotFound);
  if (!S_ISREG(status.st_mode)) throw Failure(FailureKind::AccessDenied);
  return inputOf(status, readUpTo(fd, maxBytes, roomFor(status)));
}

std::optional<int> descriptorNamed(std::string_view name) {
  if (name == "/dev/stdin") return 0;
  if (name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!name.starts_with(folder)) continue;
    const std::string_view digits = name.substr(folder.size());
    int fd = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
      return std::nullopt;
    }
    return fd;
  }
  return std::nullopt;
}

InputFile readAnyFile(const fs::path& path, std::size_t maxBytes,
                      std::chrono::milliseconds writerWait) {
  const std::optional<int> named = descriptorNamed(path.native());
  // Non-blocking: a FIFO's open would otherwise wait, for ever if need be, for a writer.
  const FileDescriptor fd(named
                              ? ::fcntl(*named, F_DUPFD_CLOEXEC, 0)
                              : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) failWithErrno(errno == EBADF ? ENOENT : errno, FailureKind::FileNotFound);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) failWithErrno(errno, FailureKind::FileNotFound);
  if (S_ISDIR(status.st_mode)) throw Failure(FailureKind::IsDirectory);
  if (S_ISFIFO(status.st_mode)) {
    return inputOf(status, readPipeUpTo(fd, maxBytes, writerWait));
  }
  // A device is read as it comes, to its end, like a file.
  if (!S_ISREG(status.st_mode)) {
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return inputOf(status, readUpTo(fd, maxBytes, kFirstReadBytes));
  }
  return inputOf(status, readUpTo(fd, maxBytes, roomFor(status)));
}

}  // namespace morv

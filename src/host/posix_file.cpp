#include "host/posix_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <utility>

#include "host/drives.h"

#include "common/failure.h"

namespace morv {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kReadChunkBytes = 64 * 1024;

// Waits until the descriptor can be read, or its writer has gone.
short waitForBytes(int fd) {
  pollfd wait{fd, POLLIN, 0};
  while (::poll(&wait, 1, -1) < 0) {
    if (errno != EINTR) failWithErrno(errno, kFileNotFound);
  }
  return wait.revents;
}

// Reads what a descriptor that is no regular file gives. A FIFO opened without blocking reads as
// at its end while no writer has come yet, so there its end is taken only once poll() says a
// writer has come and gone (POLLHUP without bytes).
std::string readStreamUpTo(int fd, bool fifo, std::size_t maxBytes) {
  std::string bytes;
  char chunk[kReadChunkBytes];
  while (bytes.size() < maxBytes) {
    const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, maxBytes - bytes.size()));
    if (got > 0) {
      bytes.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0) {
      if (!fifo || (waitForBytes(fd) & POLLIN) == 0) break;
    } else if (errno == EAGAIN) {
      waitForBytes(fd);
    } else if (errno != EINTR) {
      failWithErrno(errno, kFileNotFound);
    }
  }
  return bytes;
}

InputFile inputOf(int fd, const struct stat& status, std::string bytes) {
  InputFile input;
  input.bytes = std::move(bytes);
  input.identity = {static_cast<unsigned long long>(status.st_dev),
                    static_cast<unsigned long long>(status.st_ino)};
  if (S_ISREG(status.st_mode)) input.permissions = status.st_mode & 0777;
  (void)fd;
  return input;
}

}  // namespace

void failWithErrno(int error, const char* missingText) {
  switch (error) {
    case ENOENT: throw Failure(missingText);
    case ENOTDIR:
    case ELOOP: throw Failure(kPathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: throw Failure(kAccessDenied);
    case ENAMETOOLONG: throw Failure(kBadFileName);
    case ENOSPC:
    case EDQUOT: throw Failure(kDiskFull);
    default: throw Failure("File error: " + std::generic_category().message(error));
  }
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

std::string readUpTo(const FileDescriptor& fd, std::size_t maxBytes) {
  std::string bytes;
  char chunk[kReadChunkBytes];
  while (bytes.size() < maxBytes) {
    const ssize_t got = ::read(fd.get(), chunk, std::min(sizeof chunk, maxBytes - bytes.size()));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      failWithErrno(errno, kFileNotFound);
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

std::string readRegularFile(const fs::path& path, std::size_t maxBytes) {
  return readRegularInput(path, maxBytes).bytes;
}

InputFile readRegularInput(const fs::path& path, std::size_t maxBytes) {
  // Non-blocking, so that a pipe under the name cannot hang the program before the check below
  // refuses it.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) failWithErrno(errno, kFileNotFound);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) failWithErrno(errno, kFileNotFound);
  if (!S_ISREG(status.st_mode)) throw Failure(kAccessDenied);
  return inputOf(fd.get(), status, readUpTo(fd, maxBytes));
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

InputFile readAnyFile(const fs::path& path, std::size_t maxBytes) {
  const std::optional<int> named = descriptorNamed(path.native());
  // Non-blocking: a FIFO's open would otherwise wait, for ever if need be, for a writer.
  const FileDescriptor fd(named
                              ? ::fcntl(*named, F_DUPFD_CLOEXEC, 0)
                              : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) failWithErrno(errno == EBADF ? ENOENT : errno, kFileNotFound);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) failWithErrno(errno, kFileNotFound);
  if (S_ISDIR(status.st_mode)) throw Failure(kIsDirectory);
  if (S_ISREG(status.st_mode)) return inputOf(fd.get(), status, readUpTo(fd, maxBytes));
  return inputOf(fd.get(), status, readStreamUpTo(fd.get(), S_ISFIFO(status.st_mode), maxBytes));
}

}  // namespace morv

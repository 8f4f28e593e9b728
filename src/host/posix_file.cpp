#include "host/posix_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/failure.h"

namespace morv {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kWriteBufferBytes = 64 * 1024;
constexpr std::size_t kReadChunkBytes = 64 * 1024;
constexpr int kTemporaryNameAttempts = 100;

std::string randomHex() {
  std::random_device device;
  const auto value = (static_cast<unsigned long long>(device()) << 32) ^ device();
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", value);
  return text;
}

// Creates a file under a fresh hidden name in `folder` and returns its descriptor; `temporary`
// gets its path.
int openTemporary(const fs::path& folder, FileAccess access, fs::path& temporary) {
  const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = folder / (".morv-" + randomHex() + ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) failWithErrno(errno, kPathNotFound);
  }
  failWithErrno(EEXIST, kPathNotFound);
}

// A writer whose bytes go to a hidden temporary file beside the target until close() renames it
// over the target. The first failure ends it and removes the temporary file at once, so that
// nothing is left behind however long the caller keeps the writer.
class ReplacingFile final : public OutputFile {
 public:
  ReplacingFile(fs::path target, FileAccess access, ChangeMode changeMode)
      : target_(std::move(target)), fd_(openTemporary(target_.parent_path(), access, temporary_)) {
    // A umask such as 0277 would leave the owner unable to write a key file back later.
    if (access == FileAccess::OwnerOnly && changeMode(fd_.get(), 0600) != 0) {
      const int error = errno;
      // A file system without owners and modes (a FAT volume under its default mount) refuses
      // every change; the file can still be written, and the caller tells the user.
      if (error == EPERM || error == EOPNOTSUPP) {
        privacyRefused_ = true;
        return;
      }
      ::unlink(temporary_.c_str());
      failWithErrno(error, kPathNotFound);
    }
  }

  ~ReplacingFile() override { abandon(); }

  void write(std::string_view bytes) override {
    if (done_) throw Failure(kFileAlreadyClosed);
    buffer_.append(bytes);
    if (buffer_.size() < kWriteBufferBytes) return;
    try {
      flush();
    } catch (...) {
      abandon();
      throw;
    }
  }

  void close() override {
    if (done_) throw Failure(kFileAlreadyClosed);
    try {
      flush();
      // The rename must not reach the disk before the bytes do, or a crash could leave an empty
      // file where the old one was.
      // EINVAL: the file system keeps nothing it could flush.
      if (::fsync(fd_.get()) != 0 && errno != EINVAL) failWithErrno(errno, kPathNotFound);
      if (fd_.closeNow() != 0) failWithErrno(errno, kPathNotFound);
      if (::rename(temporary_.c_str(), target_.c_str()) != 0) failWithErrno(errno, kPathNotFound);
    } catch (...) {
      abandon();
      throw;
    }
    done_ = true;
  }

  bool privacyRefused() const override { return privacyRefused_; }

 private:
  void flush() {
    std::string_view rest = buffer_;
    while (!rest.empty()) {
      const ssize_t written = ::write(fd_.get(), rest.data(), rest.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        failWithErrno(errno, kPathNotFound);
      }
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
    buffer_.clear();
  }

  // Ends the writer without touching the target, if it has not ended yet.
  void abandon() noexcept {
    if (done_) return;
    done_ = true;
    if (fd_.valid()) fd_.closeNow();
    ::unlink(temporary_.c_str());
  }

  fs::path target_;
  fs::path temporary_;
  FileDescriptor fd_;
  std::string buffer_;
  bool done_ = false;  // replaced the target, or abandoned
  bool privacyRefused_ = false;
};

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
  // Non-blocking, so that a pipe under the name cannot hang the program before the check below
  // refuses it.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) failWithErrno(errno, kFileNotFound);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) failWithErrno(errno, kFileNotFound);
  if (!S_ISREG(status.st_mode)) throw Failure(kAccessDenied);
  return readUpTo(fd, maxBytes);
}

std::unique_ptr<OutputFile> createReplacingFile(const fs::path& target, FileAccess access,
                                                ChangeMode changeMode) {
  return std::make_unique<ReplacingFile>(target, access, changeMode);
}

namespace {

// A wait as the user reads it: "10 seconds", "50 ms".
std::string waitText(std::chrono::milliseconds wait) {
  if (wait.count() % 1000 == 0) return std::to_string(wait.count() / 1000) + " seconds";
  return std::to_string(wait.count()) + " ms";
}

// The bytes of a pipe opened without blocking, up to its end or maxBytes. A read of 0 bytes means
// that no writer has the pipe open: the end of what one wrote, or, before any byte or hang-up was
// seen, that none has come yet, which is waited for until `writerWait` has passed. A read that
// would block means a writer holds it open: its bytes or its close are waited for by poll.
std::string readPipeUpTo(const FileDescriptor& fd, std::size_t maxBytes,
                         std::chrono::milliseconds writerWait) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + writerWait;
  bool writerSeen = false;
  std::string bytes;
  char chunk[kReadChunkBytes];
  while (bytes.size() < maxBytes) {
    const ssize_t got = ::read(fd.get(), chunk, std::min(sizeof chunk, maxBytes - bytes.size()));
    int timeoutMs = -1;
    if (got > 0) {
      bytes.append(chunk, static_cast<std::size_t>(got));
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
      failWithErrno(errno, kFileNotFound);
    }
    pollfd ready{fd.get(), POLLIN, 0};
    const int polled = ::poll(&ready, 1, timeoutMs);
    if (polled < 0 && errno != EINTR) failWithErrno(errno, kFileNotFound);
    // A writer that came and went without a byte leaves the pipe hung up and empty.
    if (polled > 0 && (ready.revents & POLLHUP) != 0) writerSeen = true;
  }
  return bytes;
}

}  // namespace

std::string readFileOrPipe(const fs::path& path, std::size_t maxBytes,
                           std::chrono::milliseconds writerWait) {
  // Non-blocking: opening a named pipe for reading would otherwise wait for a writer right here,
  // with no end to the wait.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) failWithErrno(errno, kFileNotFound);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) failWithErrno(errno, kFileNotFound);
  if (S_ISDIR(status.st_mode)) throw Failure(kIsADirectory);
  if (S_ISFIFO(status.st_mode)) return readPipeUpTo(fd, maxBytes, writerWait);
  if (!S_ISREG(status.st_mode)) throw Failure(kAccessDenied);
  return readUpTo(fd, maxBytes);
}

}  // namespace morv

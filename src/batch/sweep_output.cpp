#include "batch/sweep_output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "files/output_file.h"

namespace morv {

namespace {

constexpr std::size_t kReadBytes = 1 << 20;

Failure notASweepLine(std::size_t line, const std::string& why) {
  return Failure(FailureKind::Other, "line " + std::to_string(line) + " " + why +
                                         ": a sweep goes on only over its own output");
}

// The index a line begins with, or nothing when it does not begin as a sweep's lines do.
std::optional<std::size_t> indexOf(std::string_view head) {
  if (!head.starts_with(kSweepLineStart)) return std::nullopt;
  head.remove_prefix(kSweepLineStart.size());
  std::size_t index = 0;
  std::size_t digits = 0;
  for (; digits < head.size() && head[digits] >= '0' && head[digits] <= '9'; ++digits) {
    if (digits == 10) return std::nullopt;
    index = index * 10 + static_cast<std::size_t>(head[digits] - '0');
  }
  if (digits == 0 || digits == head.size() || head[digits] != ',') return std::nullopt;
  if (digits > 1 && head[0] == '0') return std::nullopt;
  return index;
}

void checkOpened(int fd, const ProtectedFiles& protectedFiles, const FileIdentity* looked) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) failWithErrno(errno, FailureKind::FileNotFound);
  if (S_ISDIR(status.st_mode)) throw Failure(FailureKind::IsDirectory);
  if (!S_ISREG(status.st_mode)) {
    throw Failure(FailureKind::Other,
                  "is not a regular file: a sweep appends its lines to a file of its own");
  }
  const FileIdentity identity = identityOf(status);
  if (looked != nullptr && identity != *looked) throw Failure(FailureKind::OutputChanged);
  if (const auto hit = protectedFiles.find(identity); hit != protectedFiles.end()) {
    throw Failure(FailureKind::IsProtected, hit->second);
  }
}

}  // namespace

SweepOutput::SweepOutput(const std::string& path, const ProtectedFiles& protectedFiles)
    : path_(path) {
  failingAbout(path, [&] {
    // The name is looked at without opening what it names for reading or writing: a device's
    // open alone may act. Only a regular file is then opened, by the descriptor of what was
    // looked at, so a name swapped meanwhile cannot send the lines elsewhere.
    FileDescriptor looked(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!looked.valid()) {
      if (errno != ENOENT) failWithErrno(errno, FailureKind::PathNotFound);
      // Its lines hold keys: the file is its owner's alone, as a key file is.
      fd_.reset(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0600));
      if (!fd_.valid() && errno == EEXIST) {
        throw Failure(FailureKind::OutputExists,
                      "is a link to nothing, which a sweep does not write through");
      }
      if (!fd_.valid()) failWithErrno(errno, FailureKind::PathNotFound);
      checkOpened(fd_.get(), protectedFiles, nullptr);
    } else {
      struct stat status {};
      if (::fstat(looked.get(), &status) != 0) failWithErrno(errno, FailureKind::FileNotFound);
      checkOpened(looked.get(), protectedFiles, nullptr);
      const FileIdentity identity = identityOf(status);
      const std::string self = "/proc/self/fd/" + std::to_string(looked.get());
      fd_.reset(::open(self.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY));
      if (!fd_.valid()) failWithErrno(errno, FailureKind::FileNotFound);
      checkOpened(fd_.get(), protectedFiles, &identity);
    }
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) {
        throw Failure(FailureKind::Other, "is the output of a sweep that is still running");
      }
      failWithErrno(errno, FailureKind::FileNotFound);
    }
  });
}

std::vector<SweepLine> SweepOutput::scan(
    const std::function<void(std::size_t line, std::size_t index, std::string_view head)>& check,
    bool* droppedCut) {
  return failingAbout(path_, [&] {
    std::vector<SweepLine> lines;
    const auto buffer = std::make_unique<char[]>(kReadBytes);
    std::string head;
    std::uint64_t lineStart = 0;
    std::uint64_t at = 0;
    char last = 0;
    while (true) {
      const ssize_t got = ::pread(fd_.get(), buffer.get(), kReadBytes, static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failWithErrno(errno, FailureKind::FileNotFound);
      if (got == 0) break;
      const auto size = static_cast<std::size_t>(got);
      for (std::size_t i = 0; i < size;) {
        const void* found = std::memchr(buffer.get() + i, '\n', size - i);
        const std::size_t upto =
            found == nullptr
                ? size
                : static_cast<std::size_t>(static_cast<const char*>(found) - buffer.get());
        head.append(buffer.get() + i,
                    std::min(upto - i, kSweepHeadBytes - std::min(kSweepHeadBytes, head.size())));
        if (upto > i) last = buffer[upto - 1];
        if (found == nullptr) break;
        const std::size_t number = lines.size() + 1;
        const std::optional<std::size_t> index = indexOf(head);
        if (!index || last != '}') throw notASweepLine(number, "is not a line of a sweep");
        check(number, *index, head);
        const std::uint64_t end = at + upto + 1;
        lines.push_back({.index = *index, .offset = lineStart, .length = end - lineStart});
        lineStart = end;
        head.clear();
        last = 0;
        i = upto + 1;
      }
      at += size;
    }
    if (lineStart < at) {
      // A line without its end: the last write of a run that was ended, if it begins as a line
      // of a sweep; anything else is no output of a sweep, and is left alone.
      if (!indexOf(head)) {
        throw notASweepLine(lines.size() + 1, "has no line end and is not a line of a sweep");
      }
      if (::ftruncate(fd_.get(), static_cast<off_t>(lineStart)) != 0) {
        failWithErrno(errno, FailureKind::FileNotFound);
      }
      if (droppedCut != nullptr) *droppedCut = true;
    }
    end_ = lineStart;
    return lines;
  });
}

void SweepOutput::append(std::string_view line) {
  failingAbout(path_, [&] {
    // One write a line; the lock and the caller keep every other writer off, so the rest of a
    // write that falls short follows it, or tells why it cannot before the line is taken back.
    std::size_t done = 0;
    int error = 0;
    while (done < line.size()) {
      const ssize_t wrote = ::write(fd_.get(), line.data() + done, line.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        error = wrote < 0 ? errno : ENOSPC;
        break;
      }
      done += static_cast<std::size_t>(wrote);
    }
    if (error == 0) {
      end_ += line.size();
      return;
    }
    // A part of a line (a full disk, a limit of file size): cut it off, so that the file holds
    // whole lines only.
    static_cast<void>(::ftruncate(fd_.get(), static_cast<off_t>(end_)));
    failWithErrno(error, FailureKind::FileNotFound);
  });
}

void SweepOutput::sync() {
  failingAbout(path_, [&] {
    if (::fsync(fd_.get()) != 0) failWithErrno(errno, FailureKind::FileNotFound);
  });
}

void SweepOutput::putInOrder(std::vector<SweepLine> lines, const ProtectedFiles& protectedFiles) {
  const auto byIndex = [](const SweepLine& a, const SweepLine& b) { return a.index < b.index; };
  if (std::is_sorted(lines.begin(), lines.end(), byIndex)) return;
  std::sort(lines.begin(), lines.end(), byIndex);
  OutputRules rules;
  rules.access = FileAccess::OwnerOnly;
  rules.protectedFiles = std::make_shared<const ProtectedFiles>(protectedFiles);
  const std::unique_ptr<OutputFile> output = failingAbout(path_, createOutputAt(path_, rules));
  std::string bytes;
  for (const SweepLine& line : lines) {
    bytes.resize(static_cast<std::size_t>(line.length));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = ::pread(fd_.get(), bytes.data() + done, bytes.size() - done,
                                  static_cast<off_t>(line.offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0)
        failingAbout(path_,
                     [&] { failWithErrno(got < 0 ? errno : EIO, FailureKind::FileNotFound); });
      done += static_cast<std::size_t>(got);
    }
    output->write(bytes);
  }
  output->close();
}

}  // namespace morv

#include "files/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "files/deferred_names.h"

namespace morv {

namespace fs = std::filesystem;

int syncFile(int fd) { return ::fsync(fd); }
int syncFileSystem(int fd) { return ::syncfs(fd); }

std::string temporaryName() {
  std::random_device device;
  const auto value = (static_cast<unsigned long long>(device()) << 32) ^ device();
  char text[32];
  std::snprintf(text, sizeof text, ".morv-%016llx.tmp", value);
  return text;
}

std::shared_ptr<OutputFolder> OutputFolder::open(const fs::path& path) {
  const fs::path shown = path.empty() ? fs::path(".") : path;
  const int fd = ::open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) failWithErrno(errno, FailureKind::PathNotFound);
  return std::shared_ptr<OutputFolder>(new OutputFolder(fd, shown));
}

std::shared_ptr<OutputFolder> OutputFolder::openFrom(const OutputFolder& base,
                                                     const fs::path& relative) {
  const fs::path shown = relative.empty() ? fs::path(".") : relative;
  const int fd = ::openat(base.fd(), shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) failWithErrno(errno, FailureKind::PathNotFound);
  return std::shared_ptr<OutputFolder>(
      new OutputFolder(fd, shown.is_absolute() ? shown : base.path() / shown));
}

OutputFolder::OutputFolder(int fd, fs::path path)
    : fd_(fd), path_(std::move(path)), deferred_(std::make_unique<DeferredNames>(*this)) {}

OutputFolder::~OutputFolder() = default;

void OutputFolder::sync() const {
  if (syncFile(fd()) != 0 && errno != EINVAL) failWithErrno(errno, FailureKind::PathNotFound);
}

void OutputFolder::defer(StagedBytes staged, std::string name, bool replaces,
                         std::size_t batch) const {
  deferred_->defer(std::move(staged), std::move(name), replaces, batch);
}

std::map<std::string, Failure> OutputFolder::complete() const { return deferred_->complete(); }

void removeStaged(const OutputFolder& folder, StagedBytes& staged) noexcept {
  if (staged.fd.valid()) staged.fd.closeNow();
  if (staged.temporary.empty()) return;
  ::unlinkat(folder.fd(), staged.temporary.c_str(), 0);
  staged.temporary.clear();
  staged.registered.reset();
}

namespace {

// Gives the named stand-in the target's name. Returns 0, or the errno of the failure (EEXIST
// when the name is taken and may not be replaced).
int placeNamed(const OutputFolder& folder, const std::string& temporary, const std::string& name,
               bool replaces) {
  const int dir = folder.fd();
  const char* from = temporary.c_str();
  const char* to = name.c_str();
  if (replaces) return ::renameat(dir, from, dir, to) == 0 ? 0 : errno;
#if MORV_HAVE_RENAMEAT2
  if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // A file system or a C library without that kind of rename: a second name fails just as well
  // when the name is taken, and the first one then goes.
  if (::linkat(dir, from, dir, to, 0) == 0) {
    ::unlinkat(dir, from, 0);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return errno;
  // Neither (a FAT volume): the name is looked at just before the rename, which leaves a moment
  // in which another writer could take it first.
  struct stat status {};
  if (::fstatat(dir, to, &status, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(dir, from, dir, to) == 0 ? 0 : errno;
}

// Gives an unnamed file the target's name: at once where the name is free (linkat refuses a name
// that is taken), else, where the file there may be replaced, under a hidden name first and then
// by a rename over the target, which no reader sees half done.
void nameUnnamed(const OutputFolder& folder, int fd, const std::string& target, bool replaces) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int dir = folder.fd();
  // Where the name is free, the file takes it at once, so that not even SIGKILL can leave a
  // hidden name behind; only a file that replaces another needs one for its rename.
  if (::linkat(AT_FDCWD, self.c_str(), dir, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
  if (errno != EEXIST) failWithErrno(errno, FailureKind::PathNotFound);
  if (!replaces) throw Failure(FailureKind::OutputExists);
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const std::string name = temporaryName();
    TemporaryName registered(dir, name);
    const int linked = ::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW);
    const int error = errno;
    registered.made();
    if (linked != 0) {
      if (error == EEXIST) continue;
      failWithErrno(error, FailureKind::PathNotFound);
    }
    if (::renameat(dir, name.c_str(), dir, target.c_str()) == 0) return;
    const int renameError = errno;
    ::unlinkat(dir, name.c_str(), 0);
    failWithErrno(renameError, FailureKind::PathNotFound);
  }
  failWithErrno(EEXIST, FailureKind::PathNotFound);
}

}  // namespace

void giveName(const OutputFolder& folder, StagedBytes& staged, const std::string& name,
              bool replaces) {
  try {
    if (staged.temporary.empty()) {
      nameUnnamed(folder, staged.fd.get(), name, replaces);
      if (staged.fd.closeNow() != 0) failWithErrno(errno, FailureKind::PathNotFound);
      return;
    }
    if (staged.fd.valid() && staged.fd.closeNow() != 0)
      failWithErrno(errno, FailureKind::PathNotFound);
    const int error = placeNamed(folder, staged.temporary, name, replaces);
    if (error == EEXIST) throw Failure(FailureKind::OutputExists);
    if (error != 0) failWithErrno(error, FailureKind::PathNotFound);
    staged.temporary.clear();
    staged.registered.reset();
  } catch (...) {
    removeStaged(folder, staged);
    throw;
  }
}

}  // namespace morv

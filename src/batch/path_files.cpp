#include "batch/path_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <utility>

#include "common/failure.h"
#include "host/posix_file.h"

namespace morv {

namespace {

namespace fs = std::filesystem;

// A fresh hidden name beside `target` for the finished file to wait under until it takes the
// target's name.
fs::path stagingNameFor(const fs::path& target) {
  std::random_device device;
  const auto value = (static_cast<unsigned long long>(device()) << 32) ^ device();
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", value);
  return target.parent_path() / (".morv-" + std::string(text) + ".new");
}

bool nameTaken(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// Gives the finished file at `staged` the name `target` unless a file stands there. Returns 0, or
// the errno of the failure (EEXIST when the name is taken).
int placeWithoutReplacing(const fs::path& staged, const fs::path& target) {
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without that kind of rename: a second name fails just as well when the name is
  // taken, and the first one then goes.
  if (::link(staged.c_str(), target.c_str()) == 0) {
    ::unlink(staged.c_str());
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return errno;
  // Neither (a FAT volume): the name is looked at just before the rename, which leaves a moment
  // in which another writer could take it first.
  if (nameTaken(target)) return EEXIST;
  return ::rename(staged.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// A file that must not replace one under its name: its bytes are written and synced through the
// replacing writer under a hidden name of its own, which close() then hands over to the target
// only while the target's name is free.
class NewFile final : public OutputFile {
 public:
  NewFile(fs::path target, FileAccess access)
      : target_(std::move(target)),
        staged_(stagingNameFor(target_)),
        file_(createReplacingFile(staged_, access)),
        privacyRefused_(file_->privacyRefused()) {}

  void write(std::string_view bytes) override {
    if (!file_) throw Failure(kFileAlreadyClosed);
    try {
      file_->write(bytes);
    } catch (...) {
      file_.reset();
      throw;
    }
  }

  void close() override {
    if (!file_) throw Failure(kFileAlreadyClosed);
    const std::unique_ptr<OutputFile> file = std::move(file_);
    file->close();
    const int error = placeWithoutReplacing(staged_, target_);
    if (error == 0) return;
    ::unlink(staged_.c_str());
    if (error == EEXIST) throw Failure(kOutputExists);
    failWithErrno(error, kPathNotFound);
  }

  bool privacyRefused() const override { return privacyRefused_; }

 private:
  fs::path target_;
  fs::path staged_;
  std::unique_ptr<OutputFile> file_;  // empty once closed or failed
  bool privacyRefused_;
};

}  // namespace

DirectoryListing PathFiles::list(std::string_view driveText) {
  throw Failure(std::string(driveText) + ": " + kInvalidDrive);
}

std::string PathFiles::readFile(std::string_view path, std::size_t maxBytes) {
  return readRegularFile(fs::path(path), maxBytes);
}

std::unique_ptr<OutputFile> PathFiles::createFile(std::string_view path, FileAccess access) {
  const fs::path target(path);
  if (existing_ == Existing::Replace) return createReplacingFile(target, access);
  // Known before anything is written; close() asks again, as the name may be taken meanwhile.
  if (nameTaken(target)) throw Failure(kOutputExists);
  return std::make_unique<NewFile>(target, access);
}

}  // namespace morv

#include "files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string_view>
#include <utility>

#include "common/failure.h"
#include "common/run_on_threads.h"
#include "common/secret_text.h"
#include "common/wipe.h"
#include "files/process_limits.h"
#include "files/standard_streams.h"
#include "files/temporary_names.h"

namespace morv {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kWriteBufferBytes = 64 * 1024;
// As the kernel's own limit on links followed in one look-up.
constexpr int kMostLinks = 40;

#if MORV_HAVE_O_TMPFILE
// Unnamed files get their name through their /proc link; without /proc there is no way to.
bool canNameUnnamedFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}
#endif

void writeAll(int fd, std::string_view bytes) {
  if (!writeWhole(fd, bytes.data(), bytes.size())) failWithErrno(errno, FailureKind::PathNotFound);
}

// What both kinds of output share: the buffer, the one-failure-ends-it rule and "already closed".
class BufferedOutput : public OutputFile {
 public:
  void write(std::string_view bytes) final {
    if (done_) throw Failure(FailureKind::AlreadyClosed);
    buffer_ += bytes;
    if (buffer_.size() < kWriteBufferBytes) return;
    guarded([&] { flush(); });
  }

  void close() final {
    if (done_) throw Failure(FailureKind::AlreadyClosed);
    guarded([&] {
      flush();
      finish();
    });
    done_ = true;
  }

 protected:
  // Opens the file if it is not open yet, and returns its descriptor.
  virtual int opened() = 0;
  // Puts the written bytes in place, once all of them are written.
  virtual void finish() = 0;
  // Ends the writer without touching the target.
  virtual void abandon() noexcept = 0;

  void endWithoutFinishing() noexcept {
    if (done_) return;
    done_ = true;
    abandon();
  }

 private:
  template <typename Step>
  void guarded(Step&& step) {
    try {
      step();
    } catch (...) {
      endWithoutFinishing();
      throw;
    }
  }

  void flush() {
    if (buffer_.empty() && hasWritten_) return;
    const int fd = opened();
    writeAll(fd, buffer_);
    buffer_.clear();
    hasWritten_ = true;
  }

  SecretText buffer_;  // a plaintext or a key text, as like as not
  bool hasWritten_ = false;
  bool done_ = false;  // finished, or abandoned
};

// What a file written in place was when its name was looked at: the file that is then opened
// must be that one, so that a name swapped meanwhile for a link to another file (the key file)
// cannot lead the bytes there.
struct CheckedEntry {
  FileIdentity identity;
  mode_t type = 0;  // S_IFCHR or S_IFIFO
};

// The refusal of an open file that is one of the protected files, whatever name reached it.
void refuseProtected(const struct stat& status,
                     const std::shared_ptr<const ProtectedFiles>& protectedFiles) {
  if (!protectedFiles) return;
  const auto found = protectedFiles->find(identityOf(status));
  if (found != protectedFiles->end()) throw Failure(FailureKind::IsProtected, found->second);
}

// A device, a FIFO or a descriptor of the process: written in place as the bytes come.
class InPlaceOutput final : public BufferedOutput {
 public:
  // Writes to `fd` (a duplicate of one of the process's descriptors, checked already).
  explicit InPlaceOutput(FileDescriptor fd) : fd_(std::move(fd)) {}
  // Opens `name` in `folder` at the first write, which must still be the file `checked` found.
  InPlaceOutput(std::shared_ptr<const OutputFolder> folder, std::string name,
                const CheckedEntry& checked, const OutputRules& rules)
      : folder_(std::move(folder)),
        name_(std::move(name)),
        checked_(checked),
        protectedFiles_(rules.protectedFiles),
        fd_(-1) {}
  ~InPlaceOutput() override { endWithoutFinishing(); }

 private:
  int opened() override {
    if (fd_.valid()) return fd_.get();
    // The last step of the name is never followed: a link put there since it was looked at
    // fails the open (ELOOP). What was opened is then checked, not the name: opening a device or
    // a FIFO for writing changes no file, so a swapped file is refused before any byte reaches it.
    FileDescriptor opened(
        ::openat(folder_->fd(), name_.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.valid()) {
      if (errno == ELOOP) throw Failure(FailureKind::OutputChanged);
      failWithErrno(errno, FailureKind::PathNotFound);
    }
    struct stat status {};
    if (::fstat(opened.get(), &status) != 0) failWithErrno(errno, FailureKind::PathNotFound);
    refuseProtected(status, protectedFiles_);
    if ((status.st_mode & S_IFMT) != checked_.type || identityOf(status) != checked_.identity) {
      throw Failure(FailureKind::OutputChanged);
    }
    fd_ = std::move(opened);
    return fd_.get();
  }
  void finish() override {
    if (fd_.valid() && fd_.closeNow() != 0) failWithErrno(errno, FailureKind::PathNotFound);
  }
  void abandon() noexcept override {
    if (fd_.valid()) fd_.closeNow();
  }

  std::shared_ptr<const OutputFolder> folder_;
  std::string name_;
  CheckedEntry checked_;
  std::shared_ptr<const ProtectedFiles> protectedFiles_;
  FileDescriptor fd_;
};

// What a staged output learnt of the name when it was created.
struct StagedPlan {
  bool replaces = false;                // may take the name from a file there
  std::optional<struct stat> replaced;  // the regular file it replaces, whose mode it keeps
};

// A regular file: written unnamed (or under a hidden name) beside the target, synced, and given
// the target's name only at the end.
class StagedOutput final : public BufferedOutput {
 public:
  StagedOutput(std::shared_ptr<const OutputFolder> folder, std::string name,
               const OutputRules& rules, StagedPlan plan, const WriterHooks& hooks)
      : folder_(std::move(folder)),
        name_(std::move(name)),
        rules_(rules),
        plan_(std::move(plan)),
        hooks_(hooks) {
    // The key entry tells whether the file could be made private before the comment is asked.
    if (rules_.access != FileAccess::OwnerOnly) return;
    try {
      opened();
    } catch (...) {
      abandon();
      throw;
    }
  }
  ~StagedOutput() override { endWithoutFinishing(); }

  bool privacyRefused() const override { return privacyRefused_; }

 private:
  int opened() override {
    if (staged_.fd.valid()) return staged_.fd.get();
    // Private while it is written; the mode it is to keep is set once it is open.
    const mode_t mode = rules_.access == FileAccess::OwnerOnly || plan_.replaced
                            ? 0600
                            : (rules_.newPermissions & 0777);
#if MORV_HAVE_O_TMPFILE
    if (hooks_.unnamedFiles && canNameUnnamedFiles()) {
      staged_.fd.reset(::openat(folder_->fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
      // A file system without unnamed files refuses them with one of these.
      if (!staged_.fd.valid() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        failWithErrno(errno, FailureKind::PathNotFound);
      }
    }
#endif
    if (!staged_.fd.valid()) openNamed(mode);
    setAttributes();
    return staged_.fd.get();
  }

  void openNamed(mode_t mode) {
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
      std::string name = temporaryName();
      // Registered before the file exists, so that no moment passes in which a signal could
      // leave it behind.
      auto registered = std::make_unique<TemporaryName>(folder_->fd(), name);
      staged_.fd.reset(::openat(folder_->fd(), name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
      const int error = errno;
      registered->made();
      errno = error;
      if (staged_.fd.valid()) {
        staged_.temporary = std::move(name);
        staged_.registered = std::move(registered);
        return;
      }
      if (errno != EEXIST) failWithErrno(errno, FailureKind::PathNotFound);
    }
    failWithErrno(EEXIST, FailureKind::PathNotFound);
  }

  void setAttributes() {
    if (rules_.access == FileAccess::OwnerOnly) {
      // A umask such as 0277 would leave the owner unable to write a key file back later.
      if (hooks_.changeMode(staged_.fd.get(), 0600) != 0) {
        // A file system without owners and modes (a FAT volume under its default mount) refuses
        // every change; the file can still be written, and the caller tells the user.
        if (errno != EPERM && errno != EOPNOTSUPP) failWithErrno(errno, FailureKind::PathNotFound);
        privacyRefused_ = true;
      }
      return;
    }
    if (!plan_.replaced) return;
    const struct stat& old = *plan_.replaced;
    // The owner first: changing it clears the set-user and set-group bits. A user who may not
    // give the file away may still keep its group, when a member of it.
    const int fd = staged_.fd.get();
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno == EPERM) {
      ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    if (::fchmod(fd, old.st_mode & 0777) != 0 && errno != EPERM && errno != EOPNOTSUPP) {
      failWithErrno(errno, FailureKind::PathNotFound);
    }
  }

  void finish() override {
    opened();
    StagedBytes staged = std::move(staged_);
    staged_.temporary.clear();
    if (rules_.deferred) {
      // The named stand-in needs no descriptor to be named later: one less held per file.
      if (!staged.temporary.empty() && staged.fd.closeNow() != 0)
        failWithErrno(errno, FailureKind::PathNotFound);
      folder_->defer(std::move(staged), name_, plan_.replaces, rules_.deferredBatch);
      return;
    }
    // The name must not reach the disk before the bytes do, or a crash could leave an empty
    // file where the old one was. EINVAL: the file system keeps nothing it could flush.
    if (syncFile(staged.fd.get()) != 0 && errno != EINVAL) {
      const int error = errno;
      removeStaged(*folder_, staged);
      failWithErrno(error, FailureKind::PathNotFound);
    }
    giveName(*folder_, staged, name_, plan_.replaces);
    folder_->sync();
  }

  void abandon() noexcept override { removeStaged(*folder_, staged_); }

  std::shared_ptr<const OutputFolder> folder_;
  std::string name_;
  OutputRules rules_;
  StagedPlan plan_;
  WriterHooks hooks_;
  StagedBytes staged_;  // the file while it is written: unnamed, or under a hidden name
  bool privacyRefused_ = false;
};

// A descriptor of the process named by a path, opened for writing: written to in place.
std::unique_ptr<OutputFile> descriptorOutput(int named, const OutputRules& rules) {
  const int flags = ::fcntl(named, F_GETFL);
  if (flags < 0) failWithErrno(ENOENT, FailureKind::PathNotFound);
  if ((flags & O_ACCMODE) == O_RDONLY) failWithErrno(EBADF, FailureKind::PathNotFound);
  FileDescriptor fd(::fcntl(named, F_DUPFD_CLOEXEC, 0));
  if (!fd.valid()) failWithErrno(errno, FailureKind::PathNotFound);
  prepareDescriptorOutput(fd.get(), rules);
  return std::make_unique<InPlaceOutput>(std::move(fd));
}

std::optional<struct stat> statAt(const OutputFolder& folder, const std::string& name, int flags) {
  struct stat status {};
  if (::fstatat(folder.fd(), name.c_str(), &status, flags) == 0) return status;
  if (errno == ENOENT) return std::nullopt;
  failWithErrno(errno, FailureKind::PathNotFound);
}

std::string linkText(const OutputFolder& folder, const std::string& name) {
  char text[PATH_MAX];
  const ssize_t length = ::readlinkat(folder.fd(), name.c_str(), text, sizeof text);
  if (length < 0) failWithErrno(errno, FailureKind::PathNotFound);
  if (static_cast<std::size_t>(length) == sizeof text)
    failWithErrno(ENAMETOOLONG, FailureKind::PathNotFound);
  return std::string(text, static_cast<std::size_t>(length));
}

// The refusal of what stands under the name when it is no file to write. A socket cannot be
// opened as a file at all; a program that connects to it can take the output from a pipe.
void refuseKind(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) throw Failure(FailureKind::IsDirectory);
  if (S_ISBLK(status.st_mode)) throw Failure(FailureKind::IsBlockDevice);
  if (S_ISSOCK(status.st_mode)) throw Failure(FailureKind::IsSocket);
}

bool writtenInPlace(const struct stat& status) {
  return S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode);
}

// The writer of a device or a FIFO found under `name`, which is opened only at the first write.
std::unique_ptr<OutputFile> inPlaceOutput(std::shared_ptr<const OutputFolder> folder,
                                          const std::string& name, const struct stat& entry,
                                          const OutputRules& rules) {
  refuseProtected(entry, rules.protectedFiles);
  const CheckedEntry checked{identityOf(entry), entry.st_mode & S_IFMT};
  return std::make_unique<InPlaceOutput>(std::move(folder), name, checked, rules);
}

std::unique_ptr<OutputFile> regularOutput(std::shared_ptr<const OutputFolder> folder,
                                          const std::string& name, const OutputRules& rules,
                                          const std::optional<struct stat>& existing,
                                          const WriterHooks& hooks) {
  StagedPlan plan;
  plan.replaces = rules.replaceExisting;
  if (existing) {
    refuseProtected(*existing, rules.protectedFiles);
    if (!rules.replaceExisting) throw Failure(FailureKind::OutputExists);
    // The shell's ">" refuses a file the user may not write; so does the interactive program.
    if (S_ISREG(existing->st_mode)) {
      if (::faccessat(folder->fd(), name.c_str(), W_OK, AT_EACCESS) != 0) {
        if (errno == EACCES) throw Failure(FailureKind::WriteProtected).causedBy(EACCES);
        failWithErrno(errno, FailureKind::PathNotFound);
      }
      plan.replaced = existing;
    }
  }
  // The file is made in the folder: one the user may not write is refused before any byte.
  if (::faccessat(folder->fd(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    failWithErrno(errno, FailureKind::PathNotFound);
  }
  return std::make_unique<StagedOutput>(std::move(folder), name, rules, std::move(plan), hooks);
}

}  // namespace

std::unique_ptr<OutputFile> createOutputIn(std::shared_ptr<const OutputFolder> folder,
                                           const std::string& name, const OutputRules& rules,
                                           const WriterHooks& hooks) {
  if (rules.madeName) {
    const std::optional<struct stat> entry =
        rules.nameSeenFree ? std::nullopt : statAt(*folder, name, AT_SYMLINK_NOFOLLOW);
    // Whatever stands under a name the program made is kept unless replacing is asked for; a
    // link is then replaced itself, never followed.
    if (entry && !rules.replaceExisting) throw Failure(FailureKind::OutputExists);
    if (entry && !S_ISLNK(entry->st_mode)) {
      refuseKind(*entry);
      if (writtenInPlace(*entry)) return inPlaceOutput(std::move(folder), name, *entry, rules);
    }
    return regularOutput(std::move(folder), name, rules,
                         entry && S_ISREG(entry->st_mode) ? entry : std::nullopt, hooks);
  }

  // Links are followed one by one, each from the folder the last one led to: a link to a regular
  // file (or to nothing) has its target replaced (or made) where it points, so the link stays.
  std::shared_ptr<const OutputFolder> at = std::move(folder);
  std::string current = name;
  for (int links = 0; links <= kMostLinks; ++links) {
    const std::optional<struct stat> entry = statAt(*at, current, AT_SYMLINK_NOFOLLOW);
    if (!entry) return regularOutput(std::move(at), current, rules, std::nullopt, hooks);
    if (!S_ISLNK(entry->st_mode)) {
      refuseKind(*entry);
      if (writtenInPlace(*entry)) return inPlaceOutput(std::move(at), current, *entry, rules);
      return regularOutput(std::move(at), current, rules, entry, hooks);
    }
    const std::string text = linkText(*at, current);
    if (const auto named = descriptorNamed(text)) return descriptorOutput(*named, rules);
    // A link to nothing (to a missing file, or into a missing folder) is a name taken all the
    // same, and written through it would make a file where the user never named one: a link
    // planted in a shared folder would choose where a key file lands. Where no file may be
    // replaced it is refused, as cp and the shell's noclobber refuse it.
    if (!rules.replaceExisting && !statAt(*at, current, 0)) {
      throw Failure(FailureKind::OutputExists, kDanglingLink);
    }
    const fs::path pointed(text);
    if (!pointed.has_filename()) throw Failure(FailureKind::IsDirectory);
    at = OutputFolder::openFrom(*at, pointed.parent_path());
    current = pointed.filename();
  }
  failWithErrno(ELOOP, FailureKind::PathNotFound);
}

void prepareDescriptorOutput(int fd, const OutputRules& rules) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    // Nothing open there is no file to protect; the write then fails as it will.
    if (errno == EBADF) return;
    failWithErrno(errno, FailureKind::PathNotFound);
  }
  refuseProtected(status, rules.protectedFiles);
  if (!S_ISREG(status.st_mode)) return;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) failWithErrno(errno, FailureKind::PathNotFound);
  // Appended bytes follow what the file holds, as the shell's ">>" asks.
  if ((flags & O_APPEND) != 0) return;
  const off_t offset = ::lseek(fd, 0, SEEK_CUR);
  if (offset < 0) failWithErrno(errno, FailureKind::PathNotFound);
  if (offset < status.st_size && ::ftruncate(fd, offset) != 0) {
    failWithErrno(errno, FailureKind::PathNotFound);
  }
}

std::unique_ptr<OutputFile> createOutputAt(const fs::path& path, const OutputRules& rules,
                                           const WriterHooks& hooks) {
  if (const auto named = descriptorNamed(path.native())) return descriptorOutput(*named, rules);
  if (!path.has_filename()) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) failWithErrno(errno, FailureKind::PathNotFound);
    if (S_ISDIR(status.st_mode)) throw Failure(FailureKind::IsDirectory);
    failWithErrno(ENOTDIR, FailureKind::PathNotFound);
  }
  return createOutputIn(OutputFolder::open(path.parent_path()), path.filename(), rules, hooks);
}

namespace {

class NamedOutput final : public OutputFile {
 public:
  NamedOutput(std::string name, std::unique_ptr<OutputFile> output)
      : name_(std::move(name)), output_(std::move(output)) {}
  void write(std::string_view bytes) override {
    failingAbout(name_, [&] { output_->write(bytes); });
  }
  void close() override {
    failingAbout(name_, [&] { output_->close(); });
  }
  bool privacyRefused() const override { return output_->privacyRefused(); }

 private:
  std::string name_;
  std::unique_ptr<OutputFile> output_;
};

}  // namespace

std::unique_ptr<OutputFile> failingAbout(const std::string& name,
                                         std::unique_ptr<OutputFile> output) {
  return std::make_unique<NamedOutput>(name, std::move(output));
}

std::unique_ptr<OutputFile> createReplacingFile(const fs::path& target, FileAccess access,
                                                ChangeMode changeMode) {
  OutputRules rules;
  rules.access = access;
  WriterHooks hooks;
  hooks.changeMode = changeMode;
  return createOutputAt(target, rules, hooks);
}

}  // namespace morv

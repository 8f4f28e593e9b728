#include "files/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/posix_file.h"
#include "files/temporary_names.h"
#include "support/expect_failure.h"
#include "support/file_probes.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

namespace fs = std::filesystem;
using test::allNamesIn;
using test::permissionsOf;

// Sets the process's umask for the life of the object.
class ScopedUmask final {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

// Caps the size of the files the process may write, for the life of the object. The signal the
// cap raises is ignored, so that a write beyond it fails with EFBIG instead of ending the tests.
class ScopedFileSizeCap final {
 public:
  explicit ScopedFileSizeCap(rlim_t bytes) {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &old_), 0);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit capped = old_;
    capped.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &capped), 0);
  }
  ~ScopedFileSizeCap() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  ScopedFileSizeCap(const ScopedFileSizeCap&) = delete;
  ScopedFileSizeCap& operator=(const ScopedFileSizeCap&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = SIG_DFL;
};

// Writes the bytes through a fresh writer and closes it.
void writeThrough(const fs::path& path, const std::string& bytes, const OutputRules& rules = {},
                  const WriterHooks& hooks = {}) {
  const auto file = createOutputAt(path, rules, hooks);
  file->write(bytes);
  file->close();
}

struct stat statusOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

bool isRoot() { return ::geteuid() == 0; }

class OutputFileTest : public ::testing::Test {
 protected:
  fs::path at(const std::string& name) const { return folder.path() / name; }

  test::TempDir folder;
};

// Whatever is not a regular file stays what it was: a FIFO's reader gets the bytes, a descriptor
// named by /dev/fd or /proc/self/fd (directly or through a link) is written to itself.
TEST_F(OutputFileTest, FifosAndDescriptorsAreWrittenInPlace) {
  ASSERT_EQ(::mkfifo(at("FIFO").c_str(), 0600), 0);
  std::string read;
  std::thread reader([&] { read = readAnyFile(at("FIFO"), test::kNoLimit).bytes; });
  OutputRules keeping;
  keeping.replaceExisting = false;  // a FIFO is no file that could be kept
  writeThrough(at("FIFO"), "to the reader", keeping);
  reader.join();
  EXPECT_EQ(read, "to the reader");
  EXPECT_TRUE(S_ISFIFO(statusOf(at("FIFO")).st_mode));

  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  const std::string fd = std::to_string(ends[0]);
  fs::create_symlink("/proc/self/fd/" + fd, at("LINK"));
  for (const fs::path& name :
       {fs::path("/dev/fd/" + fd), fs::path("/proc/self/fd/" + fd), at("LINK")}) {
    writeThrough(name, "socket");
    char got[16] = {};
    EXPECT_EQ(::read(ends[1], got, sizeof got), 6) << name;
    EXPECT_EQ(std::string(got), "socket") << name;
  }
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_EQ(allNamesIn(folder.path()), (std::vector<std::string>{"FIFO", "LINK"}));
}

// Device nodes made here, never the machine's own: a character device is written in place and
// stays one; a block device and a folder are refused.
TEST_F(OutputFileTest, DevicesStayDevicesAndFoldersAreRefused) {
  fs::create_directory(at("DIR"));
  EXPECT_FAILURE(createOutputAt(at("DIR"), {}), FailureKind::IsDirectory, kIsDirectory);
  EXPECT_FAILURE(createOutputAt(folder.path().string() + "/DIR/", {}), FailureKind::IsDirectory,
                 kIsDirectory);
  if (!isRoot()) GTEST_SKIP() << "device nodes need root to be made";
  ASSERT_EQ(::mknod(at("NULL").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(::mknod(at("BLOCK").c_str(), S_IFBLK | 0600, makedev(7, 0)), 0);
  writeThrough(at("NULL"), "into the void");
  EXPECT_TRUE(S_ISCHR(statusOf(at("NULL")).st_mode));
  EXPECT_EQ(statusOf(at("NULL")).st_rdev, makedev(1, 3));
  EXPECT_FAILURE(createOutputAt(at("BLOCK"), {}), FailureKind::IsBlockDevice, kIsBlockDevice);
  EXPECT_TRUE(S_ISBLK(statusOf(at("BLOCK")).st_mode));
}

// A link to a regular file has its target replaced and stays a link; a link to nothing yet makes
// its target.
TEST_F(OutputFileTest, LinksAreFollowedAndKept) {
  folder.write("real/TARGET", "old");
  fs::create_symlink("real/TARGET", at("LINK"));
  fs::create_symlink(at("LINK"), at("LINK2"));
  fs::create_symlink("real/NEW", at("DANGLING"));
  writeThrough(at("LINK2"), "new");
  writeThrough(at("DANGLING"), "made");
  EXPECT_TRUE(S_ISLNK(statusOf(at("LINK")).st_mode));
  EXPECT_TRUE(S_ISLNK(statusOf(at("LINK2")).st_mode));
  EXPECT_TRUE(S_ISLNK(statusOf(at("DANGLING")).st_mode));
  EXPECT_EQ(folder.read("real/TARGET"), "new");
  EXPECT_EQ(folder.read("real/NEW"), "made");
  EXPECT_EQ(allNamesIn(at("real")), (std::vector<std::string>{"NEW", "TARGET"}));
}

// A replaced file keeps its permission bits whatever the umask; a new one takes its input's less
// the umask; a key file is 0600 either way.
TEST_F(OutputFileTest, ModesOfReplacedAndNewFiles) {
  const struct {
    mode_t umask;
    int existing;  // -1: no file there
    unsigned input;
    FileAccess access;
    mode_t expected;
  } cases[] = {
      {022, 0600, 0644, FileAccess::Shared, 0600},    {077, 0644, 0600, FileAccess::Shared, 0644},
      {022, 0640, 0666, FileAccess::Shared, 0640},    {022, -1, 0600, FileAccess::Shared, 0600},
      {022, -1, 0666, FileAccess::Shared, 0644},      {077, -1, 0644, FileAccess::Shared, 0600},
      {022, 0644, 0666, FileAccess::OwnerOnly, 0600}, {0277, -1, 0666, FileAccess::OwnerOnly, 0600},
  };
  for (const auto& c : cases) {
    fs::remove(at("OUT"));
    if (c.existing >= 0) {
      folder.write("OUT", "old");
      fs::permissions(at("OUT"), fs::perms(c.existing));
    }
    const ScopedUmask mask(c.umask);
    OutputRules rules;
    rules.access = c.access;
    rules.newPermissions = c.input;
    writeThrough(at("OUT"), "new", rules);
    EXPECT_EQ(permissionsOf(at("OUT")), c.expected)
        << "umask " << c.umask << ", existing " << c.existing << ", input " << c.input;
    EXPECT_EQ(folder.read("OUT"), "new");
  }
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsOwnerAndGroup) {
  if (!isRoot()) GTEST_SKIP() << "giving a file to another user needs root";
  folder.write("OUT", "old");
  ASSERT_EQ(::chown(at("OUT").c_str(), 65534, 65534), 0);
  writeThrough(at("OUT"), "new");
  EXPECT_EQ(statusOf(at("OUT")).st_uid, 65534u);
  EXPECT_EQ(statusOf(at("OUT")).st_gid, 65534u);
}

// As the shell's ">" does, a file its user may not write is refused, and stays as it was. Root
// may write any file, so the refusal is tried as another user.
TEST_F(OutputFileTest, AWriteProtectedFileIsRefused) {
  folder.write("OUT", "old");
  fs::permissions(at("OUT"), fs::perms(0444));
  const auto tryIt = [&] {
    try {
      createOutputAt(at("OUT"), {});
    } catch (const Failure& failure) {
      return std::string(failure.what()) == kWriteProtected;
    }
    return false;
  };
  if (!isRoot()) {
    EXPECT_TRUE(tryIt());
  } else {
    ASSERT_EQ(::chown(folder.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(at("OUT").c_str(), 65534, 65534), 0);
    EXPECT_EXIT(
        {
          if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
          ::_exit(tryIt() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
  EXPECT_EQ(folder.read("OUT"), "old");
}

// No output may be a protected file, whichever name (a link, a second hard link) reaches it.
TEST_F(OutputFileTest, AProtectedFileIsNeverTheOutput) {
  folder.write("k.key", "keys");
  fs::create_hard_link(at("k.key"), at("second.key"));
  fs::create_symlink("k.key", at("link.key"));
  struct stat status = statusOf(at("k.key"));
  OutputRules rules;
  rules.protectedFiles = std::make_shared<ProtectedFiles>(
      ProtectedFiles{{{static_cast<unsigned long long>(status.st_dev),
                       static_cast<unsigned long long>(status.st_ino)},
                      "is the key file"}});
  for (const char* name : {"k.key", "second.key", "link.key"}) {
    EXPECT_FAILURE(createOutputAt(at(name), rules), FailureKind::IsProtected, "is the key file")
        << name;
  }
  EXPECT_EQ(folder.read("k.key"), "keys");
}

// The rules of outputs that may not be `path`, "is the key file".
OutputRules protecting(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  OutputRules rules;
  rules.protectedFiles =
      std::make_shared<ProtectedFiles>(ProtectedFiles{{identityOf(status), "is the key file"}});
  return rules;
}

// Anyone who can write the folder can swap an output's name between the look at it and the
// write: a device under the name (or a link to one) swapped for a link to the key file must
// never send the bytes there, whether the name is followed (a name the user gave) or not (one
// the program made).
TEST_F(OutputFileTest, ANameSwappedMeanwhileNeverLeadsTheBytesToAProtectedFile) {
  if (!isRoot()) GTEST_SKIP() << "device nodes need root to be made";
  fs::create_directory(at("out"));
  for (const bool madeName : {false, true}) {
    folder.write("k.key", "the keys");
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      for (unsigned turn = 0; !stop; ++turn) {
        const std::string next = at("out/next");
        if (turn % 2 == 0) {
          ::mknod(next.c_str(), S_IFCHR | 0666, makedev(1, 3));
        } else {
          ::symlink(at("k.key").c_str(), next.c_str());
        }
        ::rename(next.c_str(), at("out/OUT").c_str());
      }
    });
    OutputRules rules = protecting(at("k.key"));
    rules.madeName = madeName;
    const std::shared_ptr<const OutputFolder> out = OutputFolder::open(at("out"));
    for (int run = 0; run < 5000; ++run) {
      try {
        const auto file = createOutputIn(out, "OUT", rules);
        file->write("overwritten");
        file->close();
      } catch (const Failure&) {
        // A swap seen is a refusal: what matters is where the bytes went.
      }
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(folder.read("k.key"), "the keys") << madeName;
  }
}

// A descriptor given as the output is held to the protected files whatever redirection opened
// it, and a regular file behind it ends with the new bytes: a file opened without truncating
// ("1<>file") loses its stale tail, one opened to append keeps what it held.
TEST_F(OutputFileTest, DescriptorOutputsAreCheckedAndLeaveNoStaleBytes) {
  folder.write("k.key", "the keys");
  const OutputRules rules = protecting(at("k.key"));
  for (const int flags : {O_WRONLY | O_APPEND, O_RDWR}) {
    const FileDescriptor fd(::open(at("k.key").c_str(), flags));
    ASSERT_TRUE(fd.valid());
    EXPECT_FAILURE(createOutputAt("/proc/self/fd/" + std::to_string(fd.get()), rules),
                   FailureKind::IsProtected, "is the key file");
    EXPECT_FAILURE(prepareDescriptorOutput(fd.get(), rules), FailureKind::IsProtected,
                   "is the key file");
  }
  EXPECT_EQ(folder.read("k.key"), "the keys");

  const struct {
    int flags;
    const char* expected;
  } cases[] = {{O_RDWR, "new"}, {O_WRONLY, "new"}, {O_WRONLY | O_APPEND, "a longer old textnew"}};
  for (const auto& c : cases) {
    folder.write("OLD", "a longer old text");
    const FileDescriptor fd(::open(at("OLD").c_str(), c.flags));
    ASSERT_TRUE(fd.valid());
    writeThrough("/dev/fd/" + std::to_string(fd.get()), "new", rules);
    EXPECT_EQ(folder.read("OLD"), c.expected) << c.flags;
  }
}

// A socket cannot be opened as a file: it is refused in words that say so, as its name or
// through a link.
TEST_F(OutputFileTest, ASocketIsRefusedClearly) {
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = at("SOCK").string();
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  fs::create_symlink("SOCK", at("LINK"));
  EXPECT_FAILURE(createOutputAt(at("SOCK"), {}), FailureKind::IsSocket, kIsSocket);
  EXPECT_FAILURE(createOutputAt(at("LINK"), {}), FailureKind::IsSocket, kIsSocket);
  ::close(listening);
  EXPECT_EQ(allNamesIn(folder.path()), (std::vector<std::string>{"LINK", "SOCK"}));
}

// While the bytes are written, no name in the folder holds them: the file has none (or, where
// the file system gives no unnamed files, a hidden one that goes with the writer).
TEST_F(OutputFileTest, NothingNamedHoldsTheBytesUntilClose) {
  folder.write("OUT", "old");
  for (const bool unnamed : {true, false}) {
    WriterHooks hooks;
    hooks.unnamedFiles = unnamed;
    auto file = createOutputAt(at("OUT"), {}, hooks);
    file->write(std::string(100'000, 'x'));
    const std::vector<std::string> during = allNamesIn(folder.path());
    EXPECT_EQ(during.size(), unnamed ? 1u : 2u) << unnamed;
    file.reset();
    EXPECT_EQ(allNamesIn(folder.path()), std::vector<std::string>{"OUT"}) << unnamed;
    EXPECT_EQ(folder.read("OUT"), "old");
    writeThrough(at("OUT"), "new", {}, hooks);
    EXPECT_EQ(folder.read("OUT"), "new");
    EXPECT_EQ(allNamesIn(folder.path()), std::vector<std::string>{"OUT"}) << unnamed;
    folder.write("OUT", "old");
  }
}

// A signal that ends the program removes the hidden file first, and the program still ends by
// that signal.
TEST_F(OutputFileTest, AnEndingSignalLeavesNoHiddenFile) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    EXPECT_EXIT(
        {
          installTemporaryNameCleanup();
          WriterHooks hooks;
          hooks.unnamedFiles = false;
          auto file = createOutputAt(at("OUT"), {}, hooks);
          file->write(std::string(100'000, 'p'));
          if (allNamesIn(folder.path()).size() != 1) ::_exit(3);
          ::raise(signal);
          ::_exit(4);
        },
        ::testing::KilledBySignal(signal), "")
        << signal;
    EXPECT_EQ(allNamesIn(folder.path()), std::vector<std::string>{}) << signal;
  }
}

// The folder is held open from the start: renamed while the file is written, the file still
// lands in it, and nothing reaches a new folder under the old name.
TEST_F(OutputFileTest, AFolderRenamedMidWayStillGetsTheFile) {
  fs::create_directory(at("out"));
  auto file = createOutputAt(at("out") / "FILE", {});
  file->write("bytes");
  fs::rename(at("out"), at("moved"));
  fs::create_directory(at("elsewhere"));
  fs::create_directory_symlink(at("elsewhere"), at("out"));
  file->close();
  EXPECT_EQ(folder.read("moved/FILE"), "bytes");
  EXPECT_EQ(allNamesIn(at("elsewhere")), std::vector<std::string>{});
}

TEST_F(OutputFileTest, AFileTakenWhileWrittenIsKeptWhereNothingMayBeReplaced) {
  OutputRules keeping;
  keeping.replaceExisting = false;
  folder.write("TAKEN", "old");
  EXPECT_FAILURE(createOutputAt(at("TAKEN"), keeping), FailureKind::OutputExists, kOutputExists);
  for (const bool unnamed : {true, false}) {
    WriterHooks hooks;
    hooks.unnamedFiles = unnamed;
    auto file = createOutputAt(at("LATER"), keeping, hooks);
    file->write("new");
    folder.write("LATER", "first");
    EXPECT_FAILURE(file->close(), FailureKind::OutputExists, kOutputExists);
    EXPECT_EQ(folder.read("LATER"), "first");
    fs::remove(at("LATER"));
  }
  EXPECT_EQ(allNamesIn(folder.path()), std::vector<std::string>{"TAKEN"});
}

// Where nothing may be replaced, a link to nothing is a name taken: it is refused, directly, at
// the end of a chain of links or into a missing folder, and nothing is made where it points; a
// link to a file that exists is refused as the file is. Where files may be replaced, it is
// written through.
TEST_F(OutputFileTest, ALinkToNothingIsRefusedWhereNothingMayBeReplaced) {
  OutputRules keeping;
  keeping.replaceExisting = false;
  fs::create_directory(at("real"));
  fs::create_symlink("real/NEW", at("DANGLING"));
  fs::create_symlink(at("DANGLING"), at("CHAIN"));
  fs::create_symlink("nowhere/NEW", at("NO_FOLDER"));
  for (const char* name : {"DANGLING", "CHAIN", "NO_FOLDER"}) {
    EXPECT_FAILURE(createOutputAt(at(name), keeping), FailureKind::OutputExists, kDanglingLink)
        << name;
  }
  EXPECT_EQ(allNamesIn(at("real")), std::vector<std::string>{});
  folder.write("real/OLD", "old");
  fs::create_symlink("real/OLD", at("LIVE"));
  EXPECT_FAILURE(createOutputAt(at("LIVE"), keeping), FailureKind::OutputExists, kOutputExists);
  EXPECT_EQ(folder.read("real/OLD"), "old");
  writeThrough(at("CHAIN"), "made");
  EXPECT_EQ(folder.read("real/NEW"), "made");
  EXPECT_TRUE(S_ISLNK(statusOf(at("DANGLING")).st_mode));
}

class ReplacingFileTest : public ::testing::Test {
 protected:
  fs::path target() const { return folder.path() / "KEYS.TXT"; }

  test::TempDir folder;
};

TEST_F(ReplacingFileTest, OwnerOnlyFilesAreSixHundredWhateverTheUmask) {
  const ScopedUmask mask(0277);
  const auto owner = createReplacingFile(target(), FileAccess::OwnerOnly);
  owner->write("k");
  owner->close();
  EXPECT_EQ(permissionsOf(target()), 0600u);

  const ScopedUmask sharing(022);
  const auto shared = createReplacingFile(folder.path() / "OPEN.TXT", FileAccess::Shared);
  shared->close();
  EXPECT_EQ(permissionsOf(folder.path() / "OPEN.TXT"), 0644u);
  EXPECT_EQ(folder.read("OPEN.TXT"), "");
}

// A FAT volume refuses every mode change with EPERM (some network shares with EOPNOTSUPP): the
// file is still written, and says that it is not private. Any other error is a failure.
TEST_F(ReplacingFileTest, RefusedModeChangeStillWritesTheFile) {
  const ChangeMode refuseWithEperm = [](int, mode_t) {
    errno = EPERM;
    return -1;
  };
  const ChangeMode refuseWithEopnotsupp = [](int, mode_t) {
    errno = EOPNOTSUPP;
    return -1;
  };
  for (const ChangeMode refuse : {refuseWithEperm, refuseWithEopnotsupp}) {
    const auto file = createReplacingFile(target(), FileAccess::OwnerOnly, refuse);
    EXPECT_TRUE(file->privacyRefused());
    file->write("keys");
    file->close();
    EXPECT_EQ(folder.read("KEYS.TXT"), "keys");
  }
  // Shared files ask for no mode, so nothing can be refused.
  EXPECT_FALSE(
      createReplacingFile(target(), FileAccess::Shared, refuseWithEperm)->privacyRefused());
  EXPECT_FALSE(createReplacingFile(target(), FileAccess::OwnerOnly)->privacyRefused());

  const ChangeMode failWithEio = [](int, mode_t) {
    errno = EIO;
    return -1;
  };
  EXPECT_FAILURE(
      createReplacingFile(folder.path() / "OTHER.TXT", FileAccess::OwnerOnly, failWithEio),
      FailureKind::FileError, "File error: Input/output error");
  EXPECT_EQ(allNamesIn(folder.path()), std::vector<std::string>{"KEYS.TXT"});
}

TEST_F(ReplacingFileTest, NoFolderNoFile) {
  EXPECT_FAILURE(createReplacingFile(folder.path() / "gone" / "X", FileAccess::Shared),
                 FailureKind::PathNotFound, kPathNotFound);
  folder.write("FILE", "f");
  EXPECT_FAILURE(createReplacingFile(folder.path() / "FILE" / "X", FileAccess::Shared),
                 FailureKind::PathNotFound, kPathNotFound);
  EXPECT_EQ(allNamesIn(folder.path()), std::vector<std::string>{"FILE"});
}

// The target became a folder holding a file while the bytes were written: the rename fails.
TEST_F(ReplacingFileTest, FailedRenameLeavesTheTargetAndNoTemporaryFile) {
  const auto file = createReplacingFile(target(), FileAccess::OwnerOnly);
  file->write("new keys");
  folder.write("KEYS.TXT/INSIDE", "inside");
  EXPECT_FAILURE(file->close(), FailureKind::AccessDenied, kAccessDenied);
  EXPECT_FAILURE(file->write("more"), FailureKind::AlreadyClosed, kFileAlreadyClosed);
  EXPECT_FAILURE(file->close(), FailureKind::AlreadyClosed, kFileAlreadyClosed);
  EXPECT_EQ(folder.read("KEYS.TXT/INSIDE"), "inside");
  EXPECT_EQ(allNamesIn(folder.path()), std::vector<std::string>{"KEYS.TXT"});
  EXPECT_EQ(allNamesIn(target()), std::vector<std::string>{"INSIDE"});
}

// A write beyond the host's file size cap fails in the write that passes the buffer, or at the
// latest in close().
TEST_F(ReplacingFileTest, FailedWriteLeavesTheTargetAndNoTemporaryFile) {
  folder.write("KEYS.TXT", "old keys");
  constexpr const char* kTooLarge =
      "File error: File too large (files may hold at most 1000 bytes here: see ulimit -f)";
  {
    const ScopedFileSizeCap cap(1000);
    const auto big = createReplacingFile(target(), FileAccess::Shared);
    EXPECT_FAILURE(big->write(std::string(200'000, 'x')), FailureKind::FileError, kTooLarge);
    EXPECT_EQ(allNamesIn(folder.path()), std::vector<std::string>{"KEYS.TXT"});
    EXPECT_FAILURE(big->write("x"), FailureKind::AlreadyClosed, kFileAlreadyClosed);
    const auto small = createReplacingFile(target(), FileAccess::Shared);
    small->write(std::string(2000, 'x'));
    EXPECT_FAILURE(small->close(), FailureKind::FileError, kTooLarge);
  }
  EXPECT_EQ(folder.read("KEYS.TXT"), "old keys");
  EXPECT_EQ(allNamesIn(folder.path()), std::vector<std::string>{"KEYS.TXT"});
}

}  // namespace
}  // namespace morv

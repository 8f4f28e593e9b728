#include "host/posix_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "support/expect_failure.h"
#include "support/file_probes.h"
#include "support/pipe_writer.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

namespace fs = std::filesystem;
using test::allNamesIn;
using test::kNoLimit;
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

TEST(FailWithErrno, GivesTheUserTheTextOfEachError) {
  const struct {
    int error;
    const char* text;
  } cases[] = {
      {ENOENT, "Missing"},
      {ENOTDIR, kPathNotFound},
      {ELOOP, kPathNotFound},
      {EACCES, kAccessDenied},
      {EPERM, kAccessDenied},
      {EROFS, kAccessDenied},
      {EISDIR, kAccessDenied},
      {ETXTBSY, kAccessDenied},
      {ENAMETOOLONG, kBadFileName},
      {ENOSPC, kDiskFull},
      {EDQUOT, kDiskFull},
      {EIO, "File error: Input/output error"},
      {EFBIG, "File error: File too large"},
  };
  for (const auto& c : cases) {
    EXPECT_FAILURE(failWithErrno(c.error, "Missing"), c.text) << "errno " << c.error;
  }
}

TEST(ReadRegularFile, ReadsOnlyRegularFilesUpToTheCap) {
  test::TempDir folder;
  folder.write("TOP.TXT", "top");
  folder.write("Sub/X", "");
  ASSERT_EQ(::mkfifo((folder.path() / "PIPE").c_str(), 0600), 0);
  // Opening a pipe that no one writes would block for ever.
  EXPECT_FAILURE(readRegularFile(folder.path() / "PIPE", kNoLimit), kAccessDenied);
  EXPECT_FAILURE(readRegularFile(folder.path() / "Sub", kNoLimit), kAccessDenied);
  EXPECT_FAILURE(readRegularFile(folder.path() / "NONE", kNoLimit), kFileNotFound);
  EXPECT_FAILURE(readRegularFile(folder.path() / "TOP.TXT" / "X", kNoLimit), kPathNotFound);
  EXPECT_EQ(readRegularFile(folder.path() / "TOP.TXT", 2), "to");
  EXPECT_EQ(readRegularFile(folder.path() / "TOP.TXT", kNoLimit), "top");
}

// A pipe is read to its writer's end or the cap; a named pipe without a writer is waited on only
// for the wait given; what is neither a file nor a pipe is refused without reading.
TEST(ReadFileOrPipe, ReadsFilesAndPipesAndWaitsForAWriterOnlySoLong) {
  using std::chrono::milliseconds;
  test::TempDir folder;
  folder.write("TOP.TXT", "top");
  folder.write("Sub/X", "");
  const fs::path pipe = folder.path() / "PIPE";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const milliseconds brief(50);
  EXPECT_EQ(readFileOrPipe(folder.path() / "TOP.TXT", kNoLimit, brief), "top");
  EXPECT_EQ(readFileOrPipe(folder.path() / "TOP.TXT", 2, brief), "to");
  EXPECT_FAILURE(readFileOrPipe(folder.path() / "Sub", kNoLimit, brief), kIsADirectory);
  EXPECT_FAILURE(readFileOrPipe(folder.path() / "NONE", kNoLimit, brief), kFileNotFound);
  EXPECT_FAILURE(readFileOrPipe("/dev/null", kNoLimit, brief), kAccessDenied);
  EXPECT_FAILURE(readFileOrPipe(pipe, kNoLimit, brief), "no program wrote to the pipe in 50 ms");
  const std::string big(200'000, 'k');
  {
    test::PipeWriter writer(pipe, big);
    EXPECT_EQ(readFileOrPipe(pipe, kNoLimit, milliseconds(5000)), big);
  }
  {
    // A writer that opens the pipe after a while, and one that writes nothing at all.
    test::PipeWriter writer(pipe, "late", milliseconds(100));
    EXPECT_EQ(readFileOrPipe(pipe, kNoLimit, milliseconds(5000)), "late");
  }
  {
    test::PipeWriter writer(pipe, "");
    EXPECT_EQ(readFileOrPipe(pipe, kNoLimit, milliseconds(5000)), "");
  }
  {
    test::PipeWriter writer(pipe, big);
    EXPECT_EQ(readFileOrPipe(pipe, 1000, milliseconds(5000)), big.substr(0, 1000));
  }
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
      "File error: Input/output error");
  EXPECT_EQ(allNamesIn(folder.path()), std::vector<std::string>{"KEYS.TXT"});
}

TEST_F(ReplacingFileTest, NoFolderNoFile) {
  EXPECT_FAILURE(createReplacingFile(folder.path() / "gone" / "X", FileAccess::Shared),
                 kPathNotFound);
  folder.write("FILE", "f");
  EXPECT_FAILURE(createReplacingFile(folder.path() / "FILE" / "X", FileAccess::Shared),
                 kPathNotFound);
  EXPECT_EQ(allNamesIn(folder.path()), std::vector<std::string>{"FILE"});
}

// The target became a folder holding a file while the bytes were written: the rename fails.
TEST_F(ReplacingFileTest, FailedRenameLeavesTheTargetAndNoTemporaryFile) {
  const auto file = createReplacingFile(target(), FileAccess::OwnerOnly);
  file->write("new keys");
  folder.write("KEYS.TXT/INSIDE", "inside");
  EXPECT_FAILURE(file->close(), kAccessDenied);
  EXPECT_FAILURE(file->write("more"), kFileAlreadyClosed);
  EXPECT_FAILURE(file->close(), kFileAlreadyClosed);
  EXPECT_EQ(folder.read("KEYS.TXT/INSIDE"), "inside");
  EXPECT_EQ(allNamesIn(folder.path()), std::vector<std::string>{"KEYS.TXT"});
  EXPECT_EQ(allNamesIn(target()), std::vector<std::string>{"INSIDE"});
}

// A write beyond the host's file size cap fails in the write that passes the buffer, or at the
// latest in close().
TEST_F(ReplacingFileTest, FailedWriteLeavesTheTargetAndNoTemporaryFile) {
  folder.write("KEYS.TXT", "old keys");
  {
    const ScopedFileSizeCap cap(1000);
    const auto big = createReplacingFile(target(), FileAccess::Shared);
    EXPECT_FAILURE(big->write(std::string(200'000, 'x')), "File error: File too large");
    EXPECT_EQ(allNamesIn(folder.path()), std::vector<std::string>{"KEYS.TXT"});
    EXPECT_FAILURE(big->write("x"), kFileAlreadyClosed);
    const auto small = createReplacingFile(target(), FileAccess::Shared);
    small->write(std::string(2000, 'x'));
    EXPECT_FAILURE(small->close(), "File error: File too large");
  }
  EXPECT_EQ(folder.read("KEYS.TXT"), "old keys");
  EXPECT_EQ(allNamesIn(folder.path()), std::vector<std::string>{"KEYS.TXT"});
}

}  // namespace
}  // namespace morv

#include "files/posix_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/expect_failure.h"
#include "support/file_probes.h"
#include "support/pipe_writer.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

namespace fs = std::filesystem;
using test::kNoLimit;
using test::permissionsOf;

// Each errno is a kind, which gives the text the screens show; a missing entry is the kind the
// caller says. The failure keeps the errno, whose words the batch tool prints.
TEST(FailWithErrno, GivesEachErrorItsKindAndTextAndKeepsTheSystemsWords) {
  const struct {
    int error;
    FailureKind kind;
    const char* text;
    const char* systemWords;
  } cases[] = {
      {ENOENT, FailureKind::FileNotFound, kFileNotFound, "No such file or directory"},
      {ENOTDIR, FailureKind::PathNotFound, kPathNotFound, "Not a directory"},
      {ELOOP, FailureKind::PathNotFound, kPathNotFound, "Too many levels of symbolic links"},
      {EACCES, FailureKind::AccessDenied, kAccessDenied, "Permission denied"},
      {EPERM, FailureKind::AccessDenied, kAccessDenied, "Operation not permitted"},
      {EROFS, FailureKind::ReadOnlyFileSystem, kReadOnlyFileSystem, "Read-only file system"},
      {EISDIR, FailureKind::AccessDenied, kAccessDenied, "Is a directory"},
      {ETXTBSY, FailureKind::AccessDenied, kAccessDenied, "Text file busy"},
      {ENAMETOOLONG, FailureKind::BadFileName, kBadFileName, "File name too long"},
      {ENOSPC, FailureKind::DiskFull, kDiskFull, "No space left on device"},
      {EDQUOT, FailureKind::DiskFull, kDiskFull, "Disk quota exceeded"},
      {EIO, FailureKind::FileError, "File error: Input/output error", "Input/output error"},
      {EFBIG, FailureKind::FileError, "File error: File too large", "File too large"},
  };
  for (const auto& c : cases) {
    try {
      failWithErrno(c.error, FailureKind::FileNotFound);
      ADD_FAILURE() << "errno " << c.error << " threw nothing";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), c.kind) << "errno " << c.error;
      EXPECT_STREQ(failure.what(), c.text) << "errno " << c.error;
      EXPECT_EQ(failure.systemError(), c.error);
      EXPECT_EQ(failure.unixText(), c.systemWords);
      EXPECT_EQ(failure.path(), "");
      // Named, it keeps the errno; retold in other words, those stand for the system's too.
      EXPECT_EQ(failure.about("x").systemError(), c.error);
      EXPECT_EQ(failure.retold("in other words").unixText(), "in other words");
      EXPECT_EQ(failure.retold("in other words").kind(), c.kind);
    }
  }
  EXPECT_FAILURE(failWithErrno(ENOENT, FailureKind::PathNotFound), FailureKind::PathNotFound,
                 kPathNotFound);
  // A failure of the program's own has no errno, and its text is its Unix text too.
  EXPECT_EQ(Failure(FailureKind::OutputExists).systemError(), 0);
  EXPECT_EQ(Failure(FailureKind::OutputExists).unixText(), kOutputExists);
}

TEST(ReadRegularFile, ReadsOnlyRegularFilesUpToTheCap) {
  test::TempDir folder;
  folder.write("TOP.TXT", "top");
  folder.write("Sub/X", "");
  ASSERT_EQ(::mkfifo((folder.path() / "PIPE").c_str(), 0600), 0);
  // Opening a pipe that no one writes would block for ever.
  EXPECT_FAILURE(readRegularFile(folder.path() / "PIPE", kNoLimit), FailureKind::AccessDenied,
                 kAccessDenied);
  EXPECT_FAILURE(readRegularFile(folder.path() / "Sub", kNoLimit), FailureKind::AccessDenied,
                 kAccessDenied);
  EXPECT_FAILURE(readRegularFile(folder.path() / "NONE", kNoLimit), FailureKind::FileNotFound,
                 kFileNotFound);
  EXPECT_FAILURE(readRegularFile(folder.path() / "TOP.TXT" / "X", kNoLimit),
                 FailureKind::PathNotFound, kPathNotFound);
  EXPECT_EQ(readRegularFile(folder.path() / "TOP.TXT", 2), "to");
  EXPECT_EQ(readRegularFile(folder.path() / "TOP.TXT", kNoLimit), "top");
}

// A pipe is read to its writer's end or the cap; a named pipe without a writer is waited on only
// for the wait given; a device is read as it comes; a folder is refused.
TEST(ReadAnyFile, ReadsFilesAndPipesAndWaitsForAWriterOnlySoLong) {
  using std::chrono::milliseconds;
  test::TempDir folder;
  folder.write("TOP.TXT", "top");
  folder.write("Sub/X", "");
  const fs::path pipe = folder.path() / "PIPE";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const milliseconds brief(50);
  EXPECT_EQ(readAnyFile(folder.path() / "TOP.TXT", kNoLimit, brief).bytes, "top");
  EXPECT_EQ(readAnyFile(folder.path() / "TOP.TXT", 2, brief).bytes, "to");
  EXPECT_FAILURE(readAnyFile(folder.path() / "Sub", kNoLimit, brief), FailureKind::IsDirectory,
                 kIsDirectory);
  EXPECT_FAILURE(readAnyFile(folder.path() / "NONE", kNoLimit, brief), FailureKind::FileNotFound,
                 kFileNotFound);
  EXPECT_EQ(readAnyFile("/dev/null", kNoLimit, brief).bytes, "");
  // A device has no size to go by, and a file in /proc shows a size of 0: the room they are
  // read into grows as they fill it, up to the cap.
  EXPECT_EQ(readAnyFile("/dev/zero", 300'000, brief).bytes, std::string(300'000, '\0'));
  std::ifstream commandLine("/proc/self/cmdline", std::ios::binary);
  const std::string expected{std::istreambuf_iterator<char>(commandLine), {}};
  EXPECT_EQ(readAnyFile("/proc/self/cmdline", kNoLimit, brief).bytes, expected);
  EXPECT_FAILURE(readAnyFile(pipe, kNoLimit, brief), FailureKind::Other,
                 "no program wrote to the pipe in 50 ms");
  const std::string big(200'000, 'k');
  {
    test::PipeWriter writer(pipe, big);
    EXPECT_EQ(readAnyFile(pipe, kNoLimit, milliseconds(5000)).bytes, big);
  }
  {
    // A writer that opens the pipe after a while, and one that writes nothing at all.
    test::PipeWriter writer(pipe, "late", milliseconds(100));
    EXPECT_EQ(readAnyFile(pipe, kNoLimit, milliseconds(5000)).bytes, "late");
  }
  {
    test::PipeWriter writer(pipe, "");
    EXPECT_EQ(readAnyFile(pipe, kNoLimit, milliseconds(5000)).bytes, "");
  }
  {
    test::PipeWriter writer(pipe, big);
    EXPECT_EQ(readAnyFile(pipe, 1000, milliseconds(5000)).bytes, big.substr(0, 1000));
  }
}

// A FIFO whose writer comes after the reader, a pipe behind /dev/fd, and what an output made from
// each inherits.
TEST(ReadAnyFile, GivesIdentityAndPermissionsAndReadsDescriptorNames) {
  test::TempDir folder;
  folder.write("TOP.TXT", "top");
  const fs::path fifo = folder.path() / "FIFO";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader opens first and must wait for the writer that comes later, not take the empty
  // FIFO for its end.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "through a fifo", 14), 14);
    ::close(fd);
  });
  const InputFile read = readAnyFile(fifo, kNoLimit);
  writer.join();
  EXPECT_EQ(read.bytes, "through a fifo");
  EXPECT_EQ(read.permissions, 0666u);

  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  ASSERT_EQ(::write(pipe[1], "piped bytes", 11), 11);
  ::close(pipe[1]);
  EXPECT_EQ(readAnyFile("/dev/fd/" + std::to_string(pipe[0]), 5).bytes, "piped");
  ::close(pipe[0]);

  const InputFile top = readAnyFile(folder.path() / "TOP.TXT", kNoLimit);
  EXPECT_EQ(top.bytes, "top");
  EXPECT_EQ(top.permissions, permissionsOf(folder.path() / "TOP.TXT"));
  EXPECT_FAILURE(readAnyFile(folder.path(), kNoLimit), FailureKind::IsDirectory, kIsDirectory);
  EXPECT_FAILURE(readAnyFile(folder.path() / "NONE", kNoLimit), FailureKind::FileNotFound,
                 kFileNotFound);
}

}  // namespace
}  // namespace morv

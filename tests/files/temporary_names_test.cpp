#include "files/temporary_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/file_probes.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

using namespace std::chrono_literals;
using test::allNamesIn;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Makes the file `name` in the folder open as `dir`, registered first as the writer does.
std::unique_ptr<TemporaryName> madeUnder(int dir, const std::string& name) {
  auto registered = std::make_unique<TemporaryName>(dir, name);
  const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  registered->made();
  if (fd < 0) ::_exit(20);
  ::write(fd, "plaintext", 9);
  ::close(fd);
  return registered;
}

std::string hiddenName(std::size_t number) { return ".morv-" + std::to_string(number) + ".tmp"; }

// Runs `body` in a child process and returns its wait status, or nothing when the child had not
// ended `most` after it started (it is then killed).
template <typename Body>
std::optional<int> statusOfChildWithin(std::chrono::seconds most, Body&& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  const auto deadline = std::chrono::steady_clock::now() + most;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(10ms);
  }
}

class TemporaryNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir_, 0);
  }
  void TearDown() override { ::close(dir_); }

  test::TempDir folder;
  int dir_ = -1;
};

// Every signal whose default ends the program, requests and faults: the names go, and the program
// still ends by the signal.
TEST_F(TemporaryNamesTest, EveryEndingSignalRemovesTheNamesAndEndsByItself) {
  const std::vector<int> signals = {SIGINT,  SIGTERM,   SIGHUP,    SIGQUIT,      SIGPIPE,  SIGALRM,
                                    SIGUSR1, SIGUSR2,   SIGVTALRM, SIGPROF,      SIGXCPU,  SIGIO,
                                    SIGPWR,  SIGSTKFLT, SIGRTMIN,  SIGRTMIN + 1, SIGRTMAX, SIGSEGV,
                                    SIGBUS,  SIGFPE,    SIGILL,    SIGABRT,      SIGTRAP,  SIGSYS};
  for (const int signal : signals) {
    EXPECT_EXIT(
        {
          installTemporaryNameCleanup();
          const auto name = madeUnder(dir_, hiddenName(static_cast<std::size_t>(signal)));
          ::raise(signal);
          ::_exit(4);
        },
        ::testing::KilledBySignal(signal), "")
        << "signal " << signal;
    EXPECT_EQ(allNamesIn(folder.path()), std::vector<std::string>{}) << "signal " << signal;
    std::filesystem::remove(folder.path() / hiddenName(static_cast<std::size_t>(signal)));
  }
}

// The batch tool's start ignores SIGXFSZ at once and leaves the other handlers to the first name,
// which a signal then removes as before.
TEST_F(TemporaryNamesTest, TheBatchStartLeavesTheHandlersToTheFirstName) {
  EXPECT_EXIT(
      {
        installTemporaryNameCleanupWithFirstName();
        struct sigaction now {};
        ::sigaction(SIGXFSZ, nullptr, &now);
        if (now.sa_handler != SIG_IGN) ::_exit(3);
        ::sigaction(SIGINT, nullptr, &now);
        if (now.sa_handler != SIG_DFL) ::_exit(4);
        const auto name = madeUnder(dir_, ".morv-first.tmp");
        ::raise(SIGINT);
        ::_exit(5);
      },
      ::testing::KilledBySignal(SIGINT), "");
  EXPECT_EQ(allNamesIn(folder.path()), std::vector<std::string>{});
}

// A real fault of the program (not a signal sent to it) is cleaned up after too, and then handed
// to what handled it before: the default, or a sanitizer that reports it.
TEST_F(TemporaryNamesTest, AFaultOfTheProgramIsCleanedUpAndHandedOn) {
  const auto endedByTheFault = [](int status) {
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) return true;
    return kSanitized && ((WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) ||
                          (WIFEXITED(status) && WEXITSTATUS(status) != 0));
  };
  EXPECT_EXIT(
      {
        installTemporaryNameCleanup();
        const auto name = madeUnder(dir_, ".morv-fault.tmp");
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) ::_exit(3);
        *static_cast<volatile char*>(page) = 1;
        ::_exit(4);
      },
      endedByTheFault, kSanitized ? "SEGV" : "");
  EXPECT_EQ(allNamesIn(folder.path()), std::vector<std::string>{});
}

// SIGXFSZ would end the program at the limit on file sizes; ignored, the write fails instead.
TEST_F(TemporaryNamesTest, TheFileSizeSignalIsIgnoredSoThatTheWriteFails) {
  EXPECT_EXIT(
      {
        installTemporaryNameCleanup();
        rlimit capped{};
        ::getrlimit(RLIMIT_FSIZE, &capped);
        capped.rlim_cur = 16;
        if (::setrlimit(RLIMIT_FSIZE, &capped) != 0) ::_exit(3);
        const int fd = ::openat(dir_, "big", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string bytes(64, 'x');
        std::size_t done = 0;
        while (done < bytes.size()) {
          const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
          if (written < 0) ::_exit(errno == EFBIG && done == 16 ? 0 : 5);
          done += static_cast<std::size_t>(written);
        }
        ::_exit(6);
      },
      ::testing::ExitedWithCode(0), "");
}

// Far more names at once than a fixed table of the old size (4,096) held, registered on several
// threads at once while the table grows: every one goes. A name given back before the signal is
// no longer the handler's (its file may be an output by then) and stays.
TEST_F(TemporaryNamesTest, MoreNamesThanAnyFixedTableAllGo) {
  constexpr std::size_t kThreads = 8;
  constexpr std::size_t kEach = 1250;
  constexpr std::size_t kGivenBack = 100;
  EXPECT_EXIT(
      {
        installTemporaryNameCleanup();
        std::atomic<std::size_t> ready{0};
        for (std::size_t t = 0; t < kThreads; ++t) {
          std::thread([&, t] {
            std::vector<std::unique_ptr<TemporaryName>> names;
            for (std::size_t i = 0; i < kEach; ++i) {
              names.push_back(madeUnder(dir_, hiddenName(t * kEach + i)));
            }
            // Given back: these files are kept.
            names.resize(kEach - kGivenBack);
            ready.fetch_add(1);
            for (;;) ::pause();
          }).detach();
        }
        while (ready.load() < kThreads) std::this_thread::sleep_for(1ms);
        ::raise(SIGTERM);
        ::_exit(4);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  const std::vector<std::string> left = allNamesIn(folder.path());
  EXPECT_EQ(left.size(), kThreads * kGivenBack);
  for (std::size_t t = 0; t < kThreads; ++t) {
    const std::string kept = hiddenName(t * kEach + kEach - 1);
    EXPECT_NE(std::find(left.begin(), left.end(), kept), left.end()) << kept;
  }
}

// A thread that begins a file after the signal's handler has started makes none and must not
// hold the end back: the handler waits only for the files begun before it. The process is kept
// to one processor with busy threads, where a handler that waited out a count of yields for a
// thread that never comes would take hours.
TEST_F(TemporaryNamesTest, AFileBegunAfterTheSignalDoesNotHoldTheEndBack) {
  const std::optional<int> status = statusOfChildWithin(60s, [&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(static_cast<unsigned>(std::max(::sched_getcpu(), 0)), &one);
    ::sched_setaffinity(0, sizeof one, &one);
    installTemporaryNameCleanup();
    // Longer than the deadline: only a handler that stops waiting for this maker ends in time.
    setLongestMakingWait(std::chrono::hours(1));
    std::atomic<long> begun{0};
    std::thread([&] {
      for (;;) {
        TemporaryName name(dir_, ".morv-maker.tmp");
        begun.fetch_add(1);
        name.made();
      }
    }).detach();
    static std::atomic<long> spins{0};
    for (int i = 0; i < 2; ++i) {
      std::thread([] {
        for (;;) spins.fetch_add(1, std::memory_order_relaxed);
      }).detach();
    }
    while (begun.load() < 100) std::this_thread::yield();
    ::raise(SIGTERM);
    ::_exit(4);
  });
  ASSERT_TRUE(status.has_value()) << "still running a minute after the signal";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "status " << *status;
}

// The same signal sent again while its handler removes the names reaches another thread, whose
// handler removes them too: the second must not end the program half-way through the first.
TEST_F(TemporaryNamesTest, ASignalSentTwiceStillRemovesEveryName) {
  constexpr std::size_t kNames = 3000;
  for (int trial = 0; trial < 5; ++trial) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      installTemporaryNameCleanup();
      // Threads that can take the second signal while the first is handled.
      for (int i = 0; i < 4; ++i) {
        std::thread([] {
          for (;;) ::pause();
        }).detach();
      }
      std::vector<std::unique_ptr<TemporaryName>> names;
      for (std::size_t i = 0; i < kNames; ++i) names.push_back(madeUnder(dir_, hiddenName(i)));
      ::write(ready[1], "r", 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char got = 0;
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    ::close(ready[0]);
    ::kill(pid, SIGINT);
    // Soon enough to come while the handler is at work, but after it started: a signal sent
    // before that would only join the first, pending.
    std::this_thread::sleep_for(std::chrono::microseconds(200 * (trial + 1)));
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
    EXPECT_EQ(allNamesIn(folder.path()).size(), 0u) << "trial " << trial;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      std::filesystem::remove(entry.path());
    }
  }
}

TEST_F(TemporaryNamesTest, ANameTooLongForTheTableIsRefused) {
  EXPECT_THROW(TemporaryName(dir_, std::string(TemporaryName::kMaxName + 1, 'n')),
               std::invalid_argument);
  EXPECT_NO_THROW(TemporaryName(dir_, std::string(TemporaryName::kMaxName, 'n')));
}

}  // namespace
}  // namespace morv

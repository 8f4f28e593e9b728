#include "host/process_limits.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace morv {
namespace {

// Each check runs in a child process, so that the test process keeps its own limits; the child
// tells what it found on standard error and exits with 0 when it is as it should be.
[[noreturn]] void exitWith(bool good, const char* what, rlim_t soft, rlim_t hard) {
  std::fprintf(stderr, "%s: soft %llu, hard %llu\n", what, static_cast<unsigned long long>(soft),
               static_cast<unsigned long long>(hard));
  ::_exit(good ? 0 : 1);
}

TEST(ProcessLimits, CoreDumpsAreOffForGoodSoftAndHard) {
  EXPECT_EXIT(
      {
        rlimit limit{};
        ::getrlimit(RLIMIT_CORE, &limit);
        // As high as the process may set it, so that a limit left as it was shows.
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_CORE, &limit);
        disableCoreDumps();
        ::getrlimit(RLIMIT_CORE, &limit);
        exitWith(limit.rlim_cur == 0 && limit.rlim_max == 0, "core", limit.rlim_cur,
                 limit.rlim_max);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ProcessLimits, TheSoftLimitOfOpenFilesRisesToTheHardOne) {
  EXPECT_EXIT(
      {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        const rlim_t hard = limit.rlim_max;
        limit.rlim_cur = hard < 64 ? hard : 64;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        const std::uint64_t returned = raiseOpenFileLimit();
        ::getrlimit(RLIMIT_NOFILE, &limit);
        exitWith(returned == hard && limit.rlim_cur == hard && limit.rlim_max == hard, "open files",
                 limit.rlim_cur, limit.rlim_max);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace morv

#include "files/process_limits.h"

#include <fcntl.h>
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

// The table's size as the kernel tells it, and the descriptors open: the table grows to the count
// asked for (within the limit) and nothing stays open.
TEST(ProcessLimits, DescriptorsAreReservedWithinTheLimitAndNoneIsLeftOpen) {
  EXPECT_EXIT(
      {
        const auto tableSize = [] {
          std::FILE* status = std::fopen("/proc/self/status", "r");
          char line[256];
          long size = -1;
          while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
            std::sscanf(line, "FDSize: %ld", &size);
          }
          if (status != nullptr) std::fclose(status);
          return size;
        };
        const auto openCount = [] {
          int open = 0;
          for (int fd = 0; fd < 4096; ++fd) open += ::fcntl(fd, F_GETFD) >= 0 ? 1 : 0;
          return open;
        };
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max < 3000 ? limit.rlim_max : 3000;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        const int before = openCount();
        reserveDescriptors(2000);
        const long grown = tableSize();
        reserveDescriptors(1'000'000);  // beyond the limit: as much as the limit allows
        const long most = tableSize();
        const long asked = limit.rlim_cur < 2000 ? static_cast<long>(limit.rlim_cur) : 2000;
        const bool good =
            grown >= asked && most >= static_cast<long>(limit.rlim_cur) && openCount() == before;
        std::fprintf(stderr, "table %ld, then %ld\n", grown, most);
        ::_exit(good ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace morv

#include "files/process_limits.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
#include <system_error>

#include "common/failure.h"

namespace morv {

void disableCoreDumps() {
  const rlimit none{0, 0};
  if (::setrlimit(RLIMIT_CORE, &none) != 0) {
    throw Failure("Core dumps cannot be turned off: " + std::system_category().message(errno));
  }
}

std::uint64_t raiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    throw Failure("The limit of open files cannot be read: " +
                  std::system_category().message(errno));
  }
  if (limit.rlim_cur != limit.rlim_max) {
    const rlimit raised{limit.rlim_max, limit.rlim_max};
    // A system without a hard limit may still cap the soft one (at OPEN_MAX, say): a refusal
    // leaves the old limit, which serves.
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur;
}

std::uint64_t openFileLimit() noexcept {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return RLIM_INFINITY;
  return limit.rlim_cur;
}

void reserveDescriptors(std::uint64_t count) noexcept {
  const std::uint64_t limit = openFileLimit();
  if (count == 0 || limit == 0) return;
  const std::uint64_t highest = std::min(count, limit) - 1;
  if (highest > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return;
  // A copy of a standard descriptor at the highest number wanted grows the table to hold it, and
  // the table keeps its size when the copy is closed. With all three closed there is nothing to
  // copy, and the table grows as files are opened.
  for (const int source : {STDERR_FILENO, STDOUT_FILENO, STDIN_FILENO}) {
    const int copy = ::fcntl(source, F_DUPFD_CLOEXEC, static_cast<int>(highest));
    if (copy >= 0) {
      ::close(copy);
      return;
    }
  }
}

}  // namespace morv

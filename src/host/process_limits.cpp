#include "host/process_limits.h"

#include <sys/resource.h>

#include <cerrno>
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

}  // namespace morv

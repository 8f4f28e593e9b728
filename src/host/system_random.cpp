#include "host/system_random.h"

#include <sys/random.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "common/failure.h"
#include "common/wipe.h"

namespace morv {

SystemRandom::~SystemRandom() { wipeBytes(words_.data(), sizeof words_); }

std::uint64_t SystemRandom::word() {
  if (used_ == words_.size()) {
    auto* const bytes = reinterpret_cast<unsigned char*>(words_.data());
    std::size_t filled = 0;
    while (filled < sizeof words_) {
      const ssize_t got = ::getrandom(bytes + filled, sizeof words_ - filled, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        throw Failure("the system's random source failed: " +
                      std::generic_category().message(errno));
      }
      filled += static_cast<std::size_t>(got);
    }
    used_ = 0;
  }
  // Each word is given out once: cleared as it goes, so the buffer keeps only words to come.
  const std::uint64_t value = words_[used_];
  words_[used_++] = 0;
  return value;
}

double SystemRandom::next() {
  // The top 53 bits fill a double's significand exactly, so every value is a multiple of 2^-53
  // below 1; dividing all 64 bits could round up to 1.
  constexpr double kUnit = 1.0 / 9007199254740992.0;  // 2^-53
  return static_cast<double>(word() >> 11) * kUnit;
}

}  // namespace morv

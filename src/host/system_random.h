#pragma once
// The kernel's random source (getrandom), for the keys that keygen draws as for the pad text of
// files: a generator seeded once would give every later value away with its state, and a key
// deserves no less than the kernel's own pool. The words are fetched a few hundred bytes at a time,
// which the kernel serves whole, without being cut short by a signal.

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/random_source.h"

namespace morv {

class SystemRandom final : public RandomSource {
 public:
  SystemRandom() = default;
  // The words fetched and not given out are key material to be: they are wiped.
  ~SystemRandom() override;

  // Throws Failure, naming the system's error, when the kernel gives no random bytes (a kernel
  // before 3.17, or a sandbox that forbids the call).
  std::uint64_t word() override;
  // A multiple of 2^-53 in [0, 1), from the top 53 bits of a word.
  double next() override;

 private:
  // 256 bytes: the most that getrandom always gives whole once the kernel's pool is ready.
  std::array<std::uint64_t, 32> words_{};
  std::size_t used_ = words_.size();
};

}  // namespace morv

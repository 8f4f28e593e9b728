#include "common/wipe.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace morv {
namespace {

// The bytes are looked at where the string kept them, after the guard has gone and before the
// string gives its buffer back.
TEST(WipeOnExit, EveryByteOfTheBufferIsZeroWhenTheGuardGoes) {
  const struct {
    std::size_t written;
    std::size_t kept;
    bool leftByThrow;
  } cases[] = {
      {5, 5, false},      // held inside the string object itself
      {300, 300, false},  // on the heap
      {300, 4, false},    // cut shorter: the old bytes stay beyond the size
      {300, 300, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.written << " bytes, " << c.kept << " kept");
    std::string secret(c.written, 's');
    secret.resize(c.kept);
    const char* const bytes = secret.data();
    const std::size_t capacity = secret.capacity();
    try {
      const WipeOnExit wipe(secret);
      if (c.leftByThrow) throw std::runtime_error("left early");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(secret.data(), bytes);
    EXPECT_TRUE(secret.empty());
    EXPECT_EQ(std::string(bytes, capacity), std::string(capacity, '\0'));
  }
}

#if defined(__x86_64__)
// The registers that the C library's copies leave a text in are zero after the wipe: xmm15 on
// every machine, the upper half of ymm15 where AVX is there, zmm31 where AVX-512 is.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A secret that a returned call left on the stack below, across whole pages and the room's part
// pages (the sanitizers keep frames of their own, so the room is not where the call was there).
constexpr std::size_t kSecretBytes = 48 * 1024;

[[gnu::noinline]] std::uintptr_t leaveASecretBelow() {
  unsigned char secret[kSecretBytes];
  std::memset(secret, 0xA5, sizeof secret);
  asm volatile("" : : "r"(secret) : "memory");
  return reinterpret_cast<std::uintptr_t>(secret);
}

TEST(WipeStackBelow, WhatAReturnedCallLeftReadsAsZeros) {
  const std::uintptr_t left = leaveASecretBelow();
  wipeStackBelow();
  // Read where the call's frame was, below this one: nothing of the program's lies there now.
  const volatile unsigned char* bytes = reinterpret_cast<const volatile unsigned char*>(left);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < kSecretBytes; ++i) kept += bytes[i] == 0xA5 ? 1 : 0;
  EXPECT_EQ(kept, 0U);
}
#endif

TEST(WipeVectorRegisters, TheRegistersOfTheCopiesAreZeroAfterIt) {
  alignas(64) unsigned char pattern[64];
  std::memset(pattern, 0xA5, sizeof pattern);
  alignas(64) unsigned char after[64];
  std::memset(after, 0xFF, sizeof after);
  asm volatile("movdqu %0, %%xmm15" ::"m"(pattern) : "xmm15");
  wipeVectorRegisters();
  asm volatile("movdqu %%xmm15, %0" : "=m"(*reinterpret_cast<unsigned char(*)[16]>(after)));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(after), 16), std::string(16, '\0'));
  if (__builtin_cpu_supports("avx")) {
    asm volatile("vmovdqu %0, %%ymm15" ::"m"(pattern) : "xmm15");
    wipeVectorRegisters();
    asm volatile("vmovdqu %%ymm15, %0" : "=m"(*reinterpret_cast<unsigned char(*)[32]>(after)));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(after), 32), std::string(32, '\0'));
  }
  if (__builtin_cpu_supports("avx512f")) {
    asm volatile("vmovdqu64 %0, %%zmm31" ::"m"(pattern));
    wipeVectorRegisters();
    asm volatile("vmovdqu64 %%zmm31, %0" : "=m"(after));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(after), 64), std::string(64, '\0'));
  }
}
#endif

}  // namespace
}  // namespace morv

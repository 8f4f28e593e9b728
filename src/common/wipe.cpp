#include "common/wipe.h"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

// clang rejects the header's C type _Bool in C++, so a clang build (the fuzz targets) asks the CPU
// itself.
#if defined(__x86_64__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define MORV_CPU_FROM_LOADER 1
#endif

namespace morv {

// explicit_bzero takes no null pointer, which an empty room may be (an empty vector's data()).
void wipeBytes(void* data, std::size_t size) noexcept {
  if (size != 0) ::explicit_bzero(data, size);
}

void wipeString(std::string& text) noexcept {
  // Growing to the capacity allocates nothing, and makes every byte of the buffer one that may be
  // written through data().
  text.resize(text.capacity());
  wipeBytes(text.data(), text.size());
  text.clear();
}

#if defined(__x86_64__)
namespace {

// The vector registers there are to wipe. AVX and AVX-512 count only where the system saves
// their registers (XCR0), as libgcc counts them.
struct VectorRegisters {
  bool avx = false;
  bool avx512 = false;
};

#if defined(MORV_CPU_FROM_LOADER)
// The CPU's features as the C library's loader read them at the start, with the registers the
// system saves (XCR0, which xgetbv reads without a trap): a cpuid is a trap to the hypervisor on a
// virtual machine (4 us each here: three of them cost a one-file encrypt 1 % of its time). The
// loader's "present" bits, not its "active" ones: those follow GLIBC_TUNABLES, which can turn AVX
// off and leave AVX2 on (and the AVX2 step loop, and its registers, in use).
VectorRegisters vectorRegisters() noexcept {
  VectorRegisters found;
  if (!CPU_FEATURE_PRESENT(OSXSAVE)) return found;
  unsigned low = 0;
  unsigned high = 0;
  asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  constexpr unsigned kXmmYmm = 0x6;   // the SSE and AVX states
  constexpr unsigned kAvx512 = 0xE6;  // and the mask, upper zmm0-15 and zmm16-31 states
  found.avx = CPU_FEATURE_PRESENT(AVX) && (low & kXmmYmm) == kXmmYmm;
  found.avx512 = found.avx && CPU_FEATURE_PRESENT(AVX512F) && (low & kAvx512) == kAvx512;
  return found;
}
#else
struct CpuidResult {
  unsigned eax, ebx, ecx, edx;
};

CpuidResult cpuid(unsigned leaf, unsigned subleaf) noexcept {
  CpuidResult r{};
  asm volatile("cpuid"
               : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx)
               : "a"(leaf), "c"(subleaf));
  return r;
}

// Asked of the CPU at the first wipe, where the loader's reading is not at hand: libgcc's own
// probe (__builtin_cpu_supports) would ask for several in a constructor at every start, whether
// or not the command wipes anything.
VectorRegisters vectorRegisters() noexcept {
  VectorRegisters found;
  if (cpuid(0, 0).eax < 7) return found;
  const CpuidResult basic = cpuid(1, 0);
  constexpr unsigned kOsXsave = 1u << 27;
  constexpr unsigned kAvx = 1u << 28;
  if ((basic.ecx & kOsXsave) == 0) return found;
  unsigned low = 0;
  unsigned high = 0;
  asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  constexpr unsigned kXmmYmm = 0x6;   // the SSE and AVX states
  constexpr unsigned kAvx512 = 0xE6;  // and the mask, upper zmm0-15 and zmm16-31 states
  found.avx = (basic.ecx & kAvx) != 0 && (low & kXmmYmm) == kXmmYmm;
  constexpr unsigned kAvx512F = 1u << 16;
  found.avx512 = found.avx && (cpuid(7, 0).ebx & kAvx512F) != 0 && (low & kAvx512) == kAvx512;
  return found;
}
#endif

}  // namespace
#endif

void wipeVectorRegisters() noexcept {
#if defined(__x86_64__)
  static const VectorRegisters there = vectorRegisters();
  // VZEROALL zeros the 16 registers of AVX whole (zmm0 to zmm15 where AVX-512 is there); the 16
  // more of AVX-512, which only the C library's copies use, take one instruction each.
  if (there.avx512) {
    asm volatile(
        "vpxord %%zmm16, %%zmm16, %%zmm16\n\tvpxord %%zmm17, %%zmm17, %%zmm17\n\t"
        "vpxord %%zmm18, %%zmm18, %%zmm18\n\tvpxord %%zmm19, %%zmm19, %%zmm19\n\t"
        "vpxord %%zmm20, %%zmm20, %%zmm20\n\tvpxord %%zmm21, %%zmm21, %%zmm21\n\t"
        "vpxord %%zmm22, %%zmm22, %%zmm22\n\tvpxord %%zmm23, %%zmm23, %%zmm23\n\t"
        "vpxord %%zmm24, %%zmm24, %%zmm24\n\tvpxord %%zmm25, %%zmm25, %%zmm25\n\t"
        "vpxord %%zmm26, %%zmm26, %%zmm26\n\tvpxord %%zmm27, %%zmm27, %%zmm27\n\t"
        "vpxord %%zmm28, %%zmm28, %%zmm28\n\tvpxord %%zmm29, %%zmm29, %%zmm29\n\t"
        "vpxord %%zmm30, %%zmm30, %%zmm30\n\tvpxord %%zmm31, %%zmm31, %%zmm31" ::
            : "memory");
  }
  if (there.avx) {
    asm volatile("vzeroall" ::
                     : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8",
                       "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "memory");
  } else {
    asm volatile(
        "pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\t"
        "pxor %%xmm3, %%xmm3\n\tpxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\t"
        "pxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\tpxor %%xmm8, %%xmm8\n\t"
        "pxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
        "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\t"
        "pxor %%xmm15, %%xmm15" ::
            : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
              "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "memory");
  }
#endif
}

namespace {

// Zeros the room: its whole pages are given back to the system instead of written (MADV_DONTNEED:
// they read as zeros from then on). Most of the stack's room was never touched, and writing
// zeros made the system find a page for each first, some 30 page faults, a twentieth of a
// one-file encrypt. Where the system refuses (pages locked in memory), they are written like the
// room's two ends. Not inlined, so that wipeStackBelow's own frame stays the room and no more.
[[gnu::noinline]] void zeroRoom(unsigned char* room, std::size_t size) noexcept {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(room);
  const std::uintptr_t end = start + size;
  const std::uintptr_t firstPage = page == 0 ? end : (start + page - 1) / page * page;
  const std::uintptr_t endPage = page == 0 ? end : end / page * page;
  if (endPage <= firstPage ||
      ::madvise(reinterpret_cast<void*>(firstPage), endPage - firstPage, MADV_DONTNEED) != 0) {
    wipeBytes(room, size);
    return;
  }
  wipeBytes(room, firstPage - start);
  wipeBytes(room + (endPage - start), end - endPage);
}

}  // namespace

// Not inlined, so that its room lies below the caller's frame, where the returned calls were.
// The registers first: the loader's first resolution of a call the wipe makes saves them all on
// the stack below the room, where they would stay.
[[gnu::noinline]] void wipeStackBelow() noexcept {
  unsigned char room[kWipedStackBytes];
  wipeVectorRegisters();
  zeroRoom(room, sizeof room);
}

}  // namespace morv

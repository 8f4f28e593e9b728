#include "generator/step_path.h"

#include <cstdlib>
#include <string_view>

// clang rejects the header's C type _Bool in C++, so a clang build (the fuzz targets) asks the
// compiler's runtime instead.
#if defined(MORV_STEP_PATH_X86) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define MORV_CPU_FROM_LOADER 1
#endif

namespace morv {

namespace {

constexpr StepPath kAllPaths[] = {StepPath::Baseline, StepPath::Sse41, StepPath::Avx2};

StepPath bestStepPath() {
#if defined(MORV_CPU_FROM_LOADER)
  // The C library's loader has read the CPU once already, and "active" means usable: AVX2 only
  // where the system also saves the AVX registers. libgcc's own probe would run its cpuid
  // instructions again in a constructor at every start, each one a trap to the hypervisor on a
  // virtual machine, whether or not the command takes a step.
  const bool sse41 = CPU_FEATURE_ACTIVE(SSE4_1);
  const bool avx2 = CPU_FEATURE_ACTIVE(AVX2);
  if (sse41 && avx2) return StepPath::Avx2;
  if (sse41) return StepPath::Sse41;
#elif defined(MORV_STEP_PATH_X86)
  __builtin_cpu_init();  // needed only if this ran before the program's constructors
  // libgcc reports AVX2 only where the system also saves the AVX registers.
  const bool sse41 = __builtin_cpu_supports("sse4.1") != 0;
  const bool avx2 = __builtin_cpu_supports("avx2") != 0;
  if (sse41 && avx2) return StepPath::Avx2;
  if (sse41) return StepPath::Sse41;
#endif
  return StepPath::Baseline;
}

}  // namespace

bool stepPathAvailable(StepPath path) {
  static const StepPath best = bestStepPath();
  return path <= best;
}

StepPath chosenStepPath() {
  static const StepPath chosen = [] {
    StepPath best = StepPath::Baseline;
    for (const StepPath path : kAllPaths) {
      if (stepPathAvailable(path)) best = path;
    }
    return pickStepPath(std::getenv("MORV_STEP_PATH"), best);
  }();
  return chosen;
}

StepPath pickStepPath(const char* stepPathVariable, StepPath best) {
  if (stepPathVariable == nullptr) return best;
  for (const StepPath path : kAllPaths) {
    if (std::string_view(stepPathVariable) == stepPathName(path)) return path < best ? path : best;
  }
  return best;
}

const char* stepPathName(StepPath path) {
  switch (path) {
    case StepPath::Sse41: return "sse41";
    case StepPath::Avx2: return "avx2";
    case StepPath::Baseline: break;
  }
  return "baseline";
}

}  // namespace morv

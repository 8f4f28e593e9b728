#include "generator/step_path.h"

#include <cstdlib>
#include <string_view>

namespace morv {

namespace {

bool baselineForced() {
  const char* value = std::getenv("MORV_BASELINE_CPU");
  return value != nullptr && std::string_view(value) == "1";
}

}  // namespace

bool stepPathAvailable(StepPath path) {
  if (path == StepPath::Baseline) return true;
#ifdef MORV_STEP_PATH_SSE41
  static const bool sse41 = [] {
    __builtin_cpu_init();  // needed only if this ran before the program's constructors
    return __builtin_cpu_supports("sse4.1") != 0;
  }();
  return sse41;
#else
  return false;
#endif
}

StepPath chosenStepPath() {
  static const StepPath chosen = !baselineForced() && stepPathAvailable(StepPath::Sse41)
                                     ? StepPath::Sse41
                                     : StepPath::Baseline;
  return chosen;
}

const char* stepPathName(StepPath path) { return path == StepPath::Sse41 ? "sse4.1" : "baseline"; }

}  // namespace morv

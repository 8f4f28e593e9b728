#pragma once
// Which machine code the generator's step loops run. The step's nine floors are one instruction
// with SSE4.1 and a sequence of conversions, compares and masks on the x86-64 baseline, and the
// step is one long chain of dependent operations, so the floor decides its speed. The program is
// built for the baseline, so that it runs on any x86-64; each step loop is compiled twice, for the
// baseline and for SSE4.1, and the path is picked once when a loop starts. Floor is exact in both
// forms and no other operation changes, so both paths give the same numbers bit for bit. Other
// architectures have one path, the baseline, compiled as usual.
//
// MORV_BASELINE_CPU=1 in the environment forces the baseline path (read once, at the first loop),
// so that the tests can run the known answers on both paths on one machine.

namespace morv {

#if defined(__x86_64__) && defined(__GNUC__)
#define MORV_STEP_PATH_SSE41 1
#endif

enum class StepPath { Baseline, Sse41 };

// Whether this build and this CPU can run the path: the baseline always, SSE4.1 on an x86-64
// CPU that has it.
bool stepPathAvailable(StepPath path);

// The path the step loops take in this run: the baseline when MORV_BASELINE_CPU is "1" or SSE4.1
// is not available, SSE4.1 otherwise. Decided at the first call and fixed from then on.
StepPath chosenStepPath();

// "baseline" or "sse4.1", for benchmark labels and test messages.
const char* stepPathName(StepPath path);

}  // namespace morv

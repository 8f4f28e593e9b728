#pragma once
// Which machine code the generator's step loops run. The step's nine floors are one instruction
// with SSE4.1 and a sequence of conversions, compares and masks on the x86-64 baseline, and the
// step is one long chain of dependent operations, so the floor decides its speed. The program is
// built for the baseline, so that it runs on any x86-64; each step loop is compiled three times,
// for the baseline, for SSE4.1 and for AVX2 (the VEX encoding, whose three-operand forms spare the
// register copies and the false dependencies of the older encoding; never FMA), and the path is
// picked once when a loop starts. Floor is exact in every form, and the dispatched copies' fold by
// the reciprocal of M divides wherever its floor could differ from the division's, so all paths
// give the same numbers bit for bit. Other architectures have one path, the baseline, compiled as
// usual.
//
// MORV_STEP_PATH in the environment forces a path, by its name ("baseline", "sse41" or "avx2"; read
// once, at the first loop), so that the tests can run the known answers on every path on one
// machine.

namespace morv {

#if defined(__x86_64__) && defined(__GNUC__)
#define MORV_STEP_PATH_X86 1
#endif

// In the order of the instructions they add: a CPU that has a path has the paths before it.
enum class StepPath { Baseline, Sse41, Avx2 };

// Whether this build and this CPU can run the path: the baseline always, SSE4.1 and AVX2 on an
// x86-64 CPU that has them.
bool stepPathAvailable(StepPath path);

// The path the step loops take in this run, decided at the first call and fixed from then on:
// pickStepPath of MORV_STEP_PATH and the best path this CPU has.
StepPath chosenStepPath();

// The path that MORV_STEP_PATH (null when not set) picks on a CPU whose best path is `best`: the
// one it names, else `best`; a named path beyond `best` gives `best`, and an unknown name counts
// as not set.
StepPath pickStepPath(const char* stepPathVariable, StepPath best);

// "baseline", "sse41" or "avx2": the names MORV_STEP_PATH takes, also used for benchmark labels
// and test messages.
const char* stepPathName(StepPath path);

}  // namespace morv

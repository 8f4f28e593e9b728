#pragma once
// The reference the step loops are measured against: the step's operations, in the same order and
// grouping, as a bare loop on plain locals, built in its own file with -O2 -march=native (and the
// build's -ffp-contract=off), so that it gets every instruction this machine has. It counts the
// derived values below their bounds as the negative stream check does, so that nothing of the
// step can be left out and its counts can be compared with the program's.

#include <cstdint>

namespace morv::bench {

struct BareRun {
  double M = 0, O = 0, R = 0, B = 0, D = 0, BlockSize = 0;
  double X = 0, Y = 0, Z = 0;
  double errorsX = 0, errorsY = 0, errorsZ = 0;
};

// Takes `steps` steps from run's X, Y, Z, leaving the last state and the counts raised in `run`.
// No failure checks: the keys measured never fail.
void bareCheckLoop(BareRun& run, std::uint64_t steps);

}  // namespace morv::bench

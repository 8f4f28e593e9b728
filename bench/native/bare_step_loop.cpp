/*
 * Copies the state out of `run`, advances it through multiply, add and floor alone, and writes it
 * back once, so a later call continues from there.
 */
#include "bare_step_loop.h"

#include <cmath>

namespace morv::bench {

void bareCheckLoop(BareRun& run, std::uint64_t steps) {
  const double M = run.M, O = run.O, R = run.R, B = run.B, D = run.D, size = run.BlockSize;
  double x = run.X, y = run.Y, z = run.Z;
  double errorsX = run.errorsX, errorsY = run.errorsY, errorsZ = run.errorsZ;
  for (std::uint64_t i = 0; i < steps; ++i) {
    // All three changes come from the old x, y and z, so none may be updated before the last is
    // computed.
    const double dx = ((y - x) * O) * D;
    const double dy = (((R * x) - y) - (x * z)) * D;
    const double dz = ((x * y) - (B * z)) * D;
    const double mx = x + dx, my = y + dy, mz = z + dz;
    // The inner floor wraps negatives upward too: with M = 10, mx = -3.5 gives -3.5 + 10 = 6.5,
    // stored as 6.
    x = std::floor(mx - std::floor(mx / M) * M);
    y = std::floor(my - std::floor(my / M) * M);
    z = std::floor(mz - std::floor(mz / M) * M);
    const double d1 = std::floor((x * size) / M) + 1;
    const double d2 = std::floor((y / M) * 2);
    const double d3 = std::floor((z * size) / M) + 1;
    if (d1 < 1) errorsX = errorsX + 1;
    if (d2 < 0) errorsY = errorsY + 1;
    if (d3 < 1) errorsZ = errorsZ + 1;
  }
  run.X = x;
  run.Y = y;
  run.Z = z;
  run.errorsX = errorsX;
  run.errorsY = errorsY;
  run.errorsZ = errorsZ;
}

}  // namespace morv::bench

/*
 * Holds the step's throwing exits, kept out of line, and a rounding probe for tests.
 */
#include "generator/chaos_generator.h"

namespace morv {

void ChaosGenerator::fail(FailureKind kind) { throw Failure(kind); }

void ChaosGenerator::failDivision(double movedX, double movedY, double movedZ) {
  const bool changesFinite =
      std::isfinite(movedX) && std::isfinite(movedY) && std::isfinite(movedZ);
  fail(changesFinite ? FailureKind::DivisionByZero : FailureKind::Overflow);
}

namespace detail {

double productThenSum(double a, double b, double c) {
  // Rounded here and again at the sum; a fused multiply-add would round only once.
  const double product = a * b;
  return product + c;
}

}  // namespace detail

}  // namespace morv

/*
 * Keeps the generator's failure paths out of the inlined step, beside the modulus check and a
 * probe of its rounding.
 */
#include "generator/chaos_generator.h"

namespace morv {

std::optional<Failure> modulusProblem(double M) {
  // A not-a-number M compares false here, so it is refused too.
  if (M >= 1) return std::nullopt;
  return Failure(FailureKind::BadModulus,
                 "is below 1, where the generator folds every value to 0 or -1: its stream stands "
                 "still, so a file would be scrambled by nothing or lose every bit");
}

void ChaosGenerator::fail(FailureKind kind) { throw Failure(kind); }

void ChaosGenerator::failDivision(double movedX, double movedY, double movedZ) {
  const bool changesFinite =
      std::isfinite(movedX) && std::isfinite(movedY) && std::isfinite(movedZ);
  fail(changesFinite ? FailureKind::DivisionByZero : FailureKind::Overflow);
}

namespace detail {

double productThenSum(double a, double b, double c) {
  // With a = b = 1 + 2^-27 and c = -(1 + 2^-26), rounding the product first gives 0; a fused
  // operation would give 2^-54.
  const double product = a * b;
  return product + c;
}

}  // namespace detail

}  // namespace morv

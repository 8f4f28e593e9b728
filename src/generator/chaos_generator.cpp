#include "generator/chaos_generator.h"

namespace morv {

void ChaosGenerator::fail(const char* text) { throw Failure(text); }

void ChaosGenerator::failDivision(double movedX, double movedY, double movedZ) {
  const bool changesFinite =
      std::isfinite(movedX) && std::isfinite(movedY) && std::isfinite(movedZ);
  fail(changesFinite ? kDivisionByZero : kOverflow);
}

namespace detail {

double productThenSum(double a, double b, double c) {
  const double product = a * b;
  return product + c;
}

}  // namespace detail

}  // namespace morv

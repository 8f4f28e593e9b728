#include "generator/chaos_generator.h"

namespace morv::detail {

double productThenSum(double a, double b, double c) {
  const double product = a * b;
  return product + c;
}

}  // namespace morv::detail

#include "generator/key_sensitivity.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "common/maths.h"
#include "generator/chaos_generator.h"
#include "generator/warm_up.h"

namespace morv {

namespace {

[[gnu::always_inline]] inline bool sameDrawn(const ChaosGenerator& a, const ChaosGenerator& b) {
  // One branch for the three compares, as the step does for its finite tests.
  const bool same1 = a.d1() == b.d1();
  const bool same2 = a.d2() == b.d2();
  const bool same3 = a.d3() == b.d3();
  return same1 & same2 & same3;
}

// Steps both at most `bound` times until their draws differ; returns the steps taken. Both held
// in registers, so that the two independent chains overlap (as the tail search does).
template <FoldBy kFold>
[[gnu::always_inline]] inline std::uint64_t stepUntilApart(ChaosGenerator& one,
                                                           ChaosGenerator& other,
                                                           std::uint64_t bound) {
  ChaosGenerator a = one;
  ChaosGenerator b = other;
  std::uint64_t taken = 0;
  while (taken < bound) {
    a.step<kFold>();
    b.step<kFold>();
    ++taken;
    if (!sameDrawn(a, b)) break;
  }
  one = a;
  other = b;
  return taken;
}

std::uint64_t stepUntilApartBaseline(ChaosGenerator& one, ChaosGenerator& other,
                                     std::uint64_t bound) {
  return stepUntilApart<FoldBy::Division>(one, other, bound);
}

#ifdef MORV_STEP_PATH_X86
// Compiled for SSE4.1 as runSteps' own copy is (see chaos_generator.h).
[[gnu::target("sse4.1")]] std::uint64_t stepUntilApartSse41(ChaosGenerator& one,
                                                            ChaosGenerator& other,
                                                            std::uint64_t bound) {
  return stepUntilApart<FoldBy::Reciprocal>(one, other, bound);
}
#endif

std::uint64_t stepUntilApartOnThisPath(ChaosGenerator& one, ChaosGenerator& other,
                                       std::uint64_t bound) {
#ifdef MORV_STEP_PATH_X86
  if (chosenStepPath() != StepPath::Baseline) return stepUntilApartSse41(one, other, bound);
#endif
  return stepUntilApartBaseline(one, other, bound);
}

// The exponent along the stream from the generator's state, over `steps` steps. The tangent
// vector v moves to v + D (A v), A the derivative of the Lorenz field at the state before the
// step: rows (-O, O, 0), (R - z, -1, -x), (y, x, -B). After each step it is scaled back by a
// power of two near its largest part, and the powers are summed: a logarithm only at the end.
std::optional<double> lyapunovExponent(ChaosGenerator generator, const KeySet& keys,
                                       std::uint64_t steps) {
  if (steps == 0) return std::nullopt;
  double x = generator.X();
  double y = generator.Y();
  double z = generator.Z();
  double v0 = 1, v1 = 1, v2 = 1;
  std::int64_t twos = 0;
  bool lost = false;
  runSteps(generator, steps, [&](const ChaosGenerator& stepped) {
    const double n0 = v0 + keys.D * (keys.O * (v1 - v0));
    const double n1 = v1 + keys.D * ((keys.R - z) * v0 - v1 - x * v2);
    const double n2 = v2 + keys.D * (y * v0 + x * v1 - keys.B * v2);
    const double largest = std::max({std::fabs(n0), std::fabs(n1), std::fabs(n2)});
    x = stepped.X();
    y = stepped.Y();
    z = stepped.Z();
    if (!(largest > 0 && largest <= std::numeric_limits<double>::max())) {
      lost = true;
      return false;
    }
    const int power = maths::ilogb(largest);
    twos += power;
    v0 = maths::scalbn(n0, -power);
    v1 = maths::scalbn(n1, -power);
    v2 = maths::scalbn(n2, -power);
    return true;
  });
  if (lost) return std::nullopt;
  const double growth = static_cast<double>(twos) * std::log(2.0) +
                        maths::log(maths::sqrt(v0 * v0 + v1 * v1 + v2 * v2)) -
                        std::log(std::sqrt(3.0));
  return growth / static_cast<double>(steps);
}

}  // namespace

double KeySet::*generatorKey(std::string_view name) {
  return name == "Begin" ? nullptr : numberKeyNamed(name);
}

namespace {

bool stepsByOne(double value) { return std::floor(value) == value && std::fabs(value) < 0x1p53; }

}  // namespace

double neighbourValue(double value) {
  if (stepsByOne(value)) return value + 1;
  return maths::nextafter(value, std::numeric_limits<double>::infinity());
}

std::uint64_t sameDraws(const KeySensitivity& sensitivity) {
  if (!sensitivity.firstDifference) return sensitivity.bound;
  const std::uint64_t first = *sensitivity.firstDifference;
  return first > sensitivity.warmUp ? first - 1 - sensitivity.warmUp : 0;
}

KeySensitivity measureSensitivity(const KeySet& keys, std::string_view key, std::uint64_t bound,
                                  std::uint64_t lyapunovSteps) {
  double KeySet::*const member = generatorKey(key);
  if (member == nullptr) throw std::invalid_argument("not a generator key: " + std::string(key));
  KeySensitivity sensitivity;
  sensitivity.key = std::string(key);
  sensitivity.value = keys.*member;
  sensitivity.neighbour = neighbourValue(sensitivity.value);
  sensitivity.oneMore = stepsByOne(sensitivity.value);
  KeySet neighbourKeys = keys;
  neighbourKeys.*member = sensitivity.neighbour;
  const int warmUpSteps = std::max(0, static_cast<int>(warmUpCount(keys)));
  sensitivity.warmUp = static_cast<std::uint64_t>(warmUpSteps);
  sensitivity.bound = bound;

  ChaosGenerator mine;
  ChaosGenerator theirs;
  mine.resetFromKeys(keys);
  theirs.resetFromKeys(neighbourKeys);
  const std::uint64_t limit =
      sensitivity.warmUp +
      std::min(bound, std::numeric_limits<std::uint64_t>::max() - sensitivity.warmUp);
  const std::uint64_t taken = stepUntilApartOnThisPath(mine, theirs, limit);
  if (taken != 0 && !sameDrawn(mine, theirs)) sensitivity.firstDifference = taken;

  ChaosGenerator warmed;
  warmUp(warmed, keys);
  sensitivity.lyapunovSteps = lyapunovSteps;
  sensitivity.lyapunov = lyapunovExponent(warmed, keys, lyapunovSteps);
  return sensitivity;
}

}  // namespace morv

#pragma once
// The chaotic generator: a fixed-step integration of the Lorenz equations on X, Y and Z, each
// folded back into 0 to M and rounded down after every step, with the two partner positions and
// the flip value derived from the new values. Encryption and decryption meet only because both
// sides take exactly the same steps, so every operation below, its order and its grouping are
// part of the encrypted file format.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "common/failure.h"
#include "common/ieee_double.h"
#include "common/whole_number.h"
#include "generator/step_path.h"
#include "keys/key_set.h"

namespace morv {

// Why the generator cannot serve a modulus (BadModulus, in words that follow the key's name), or
// nothing. The fold keeps each value from 0 to
// M - 1, so below 1 every value folds to 0 or -1 from the first step on and the stream stands
// still: the cipher then scrambles nothing, or (M = -1) sets every bit to 0.
std::optional<Failure> modulusProblem(double M);

// How a step's fold finds floor(V / M): by the division itself, or by the product with 1 / M where
// that is sure to give the same floor (see foldByReciprocal).
enum class FoldBy { Division, Reciprocal };

class ChaosGenerator final {
 public:
  // Copies the parameters, the start values and BlockSize; takes no step.
  void resetFromKeys(const KeySet& keys) {
    M_ = keys.M;
    O_ = keys.O;
    R_ = keys.R;
    B_ = keys.B;
    D_ = keys.D;
    X_ = keys.X;
    Y_ = keys.Y;
    Z_ = keys.Z;
    BlockSize_ = keys.BlockSize;
    d1_ = d2_ = d3_ = 0;
    // Only a normal 1 / M has the relative error the reciprocal fold's proof needs; 0 sends every
    // fold to the division (and M = 0 is never divided by here: it fails at the first step).
    const double inverse = M_ != 0 ? 1 / M_ : 0;
    inverseM_ = std::isnormal(inverse) ? inverse : 0;
  }

  // One step: X, Y and Z move on and d1, d2, d3 are replaced. Throws "Overflow" when a value
  // leaves the double range and "Division by zero" when M is zero; the state is then of no use,
  // because a failure ends the command. Always inline: the loops taking millions of steps pay no
  // call for each, and a loop compiled for SSE4.1 or AVX2 (runSteps below) gets the step compiled
  // for it too, where a call would reach the baseline copy.
  template <FoldBy kFold = FoldBy::Division>
  [[gnu::always_inline]] void step() {
    // All three changes use the values from before the step.
    const double x = X_;
    const double y = Y_;
    const double z = Z_;
    double t1 = y - x;
    t1 = t1 * O_;
    const double dX = t1 * D_;
    double t2 = R_ * x;
    t2 = t2 - y;
    const double u2 = x * z;
    t2 = t2 - u2;
    const double dY = t2 * D_;
    double t3 = x * y;
    const double u3 = B_ * z;
    t3 = t3 - u3;
    const double dZ = t3 * D_;
    const double movedX = x + dX;
    const double movedY = y + dY;
    const double movedZ = z + dZ;
    if (M_ == 0) failDivision(movedX, movedY, movedZ);
    X_ = fold<kFold>(movedX);
    Y_ = fold<kFold>(movedY);
    Z_ = fold<kFold>(movedZ);
    // The product comes before the division, the division before the doubling, and the 1 is
    // added after the floor.
    d1_ = std::floor((X_ * BlockSize_) / M_) + 1;
    d2_ = std::floor((Y_ / M_) * 2);
    d3_ = std::floor((Z_ * BlockSize_) / M_) + 1;
    // An infinity or a not-a-number never turns finite again on its way to d1, d2 and d3
    // (inf x 0 and inf - inf give a not-a-number, and the only divisor is M), so these three
    // cover an overflow anywhere in the step: in the changes, in the fold (a tiny M makes V / M
    // infinite) or in the derived values.
    // One branch for the three tests, not three.
    const bool finite1 = std::isfinite(d1_);
    const bool finite2 = std::isfinite(d2_);
    const bool finite3 = std::isfinite(d3_);
    if (!(finite1 & finite2 & finite3)) fail(FailureKind::Overflow);
  }

  double X() const { return X_; }
  double Y() const { return Y_; }
  double Z() const { return Z_; }
  double M() const { return M_; }
  // First swap partner, flip value and second swap partner of the last step, as computed: the
  // fold's rounding can put them below 1, 0 and 1 (or above BlockSize and 1).
  double d1() const { return d1_; }
  double d2() const { return d2_; }
  double d3() const { return d3_; }

 private:
  // Back into 0 to M and rounded down. When V / M rounds up to a whole number, or q x M rounds
  // above V, the difference is negative and the result is -1 or lower; when q x M rounds below
  // V - M, the result is M or more. Both are kept: the cipher depends on them being reproduced.
  template <FoldBy kFold>
  [[gnu::always_inline]] double fold(double v) const {
    const double q = kFold == FoldBy::Reciprocal ? floorOfQuotient(v) : std::floor(v / M_);
    const double p = q * M_;
    return std::floor(v - p);
  }

  // floor(V / M), bit for bit, mostly without the division, whose latency is the longest on the
  // step's chain. Why floor(a) is the division's floor whenever the test below passes, with
  // u = 2^-53, t = V / M, r = 1 / M rounded and a = V x r rounded:
  // - r is normal (resetFromKeys), and the test needs |a| > 2^-968, so r, a and the rounded t are
  //   all in the normal range: r = (1 / M)(1 + e1), a = V r (1 + e2), t rounded = t (1 + e3),
  //   each |e| <= u. Hence |a - t rounded| <= |t| (3u + u^2) <= |a| (3u + u^2) / (1 - u)^2, which
  //   is below |a| x 2^-51.
  // - N is the nearest whole number to a and d = |a - N| exactly (Sterbenz for |a| >= 1/2; N = 0
  //   below). No whole number is nearer to a than d, so when d > |a| x 2^-50, no whole number lies
  //   between a and t rounded, nor on either: both have the same floor. a and t have the same
  //   sign, so a floor of zero is +0 on both sides.
  // - margin = |a| x 2^-50 + 2^-968 is no less than either term (the product is exact, and a sum
  //   of two positive terms never rounds below the larger), and d <= |a| (0 is a whole number), so
  //   d > margin gives |a| > 2^-968 too.
  // - Everything else divides: a within the margin of a whole number, |a| of 2^49 or more (the
  //   margin is then 1/2 or more), a infinite or not a number (d is then not a number), M whose
  //   1 / M is not normal (r = 0, so a = 0). The division is then the one the step defines.
  // The floor of a is taken before the test is known, so the division's latency leaves the chain.
  [[gnu::always_inline]] double floorOfQuotient(double v) const {
    const double a = v * inverseM_;
    const double d = std::fabs(a - roundHalfEvenSse41(a));
    const double margin = std::fabs(a) * 0x1p-50 + 0x1p-968;
    if (__builtin_expect(d > margin, 1)) return std::floor(a);
    return std::floor(v / M_);
  }

  // Kept out of line so that the step stays small enough to be inlined into its loops.
  [[noreturn, gnu::cold]] static void fail(FailureKind kind);
  // With M zero the first division of the step fails, unless an overflow came first in the
  // changes before it.
  [[noreturn, gnu::cold]] static void failDivision(double movedX, double movedY, double movedZ);

  double M_ = 0;
  double O_ = 0;
  double R_ = 0;
  double B_ = 0;
  double D_ = 0;
  double X_ = 0;
  double Y_ = 0;
  double Z_ = 0;
  double BlockSize_ = 0;
  double inverseM_ = 0;
  double d1_ = 0;
  double d2_ = 0;
  double d3_ = 0;
};

// Loops of many steps: runSteps.
//
// Every loop that takes many steps (the check, the block engines, the stream file, the
// distribution view) runs them through runSteps, which takes the AVX2 or the SSE4.1 copy of the
// loop on CPUs that have them and the baseline copy otherwise (see step_path.h), picked once as
// the loop starts:
//
//   runSteps(generator, count, [&](const ChaosGenerator& stepped) {
//     use(stepped.d1(), stepped.d2(), stepped.d3());   // after each step
//   });
//
// This takes up to `count` steps and calls the body after each one with the generator as that
// step left it. A body that returns bool ends the loop by returning false (after the step it
// was called for); kUnboundedSteps runs until it does. A body that also takes a std::uint64_t
// gets the number of the step it is called for, from 1: a count kept by the body itself would sit
// in the caller's frame and cost a load and a store at every step. Returns the number of steps
// taken. The generator ends as a loop of `generator.step(); body(generator);` would leave it, also
// when the step or the body throws.
//
// Rules for the body:
// - Read the generator it is handed, never the one passed to runSteps: the loop steps a copy
//   held in registers and writes it back when it ends, so that nothing the body writes (doubles
//   through references above all) makes the compiler store and reload the state on the step's
//   dependency chain.
// - Keep it small and inline (a lambda); the body is compiled into every copy of the loop.
//   Calls out of it (printing, a key check) are fine, and cheaper when they are rare; work that
//   does not feed the next step (counters, tests, writes) stays off the chain and costs little.
// - No step() inside it, and no runSteps: the loop takes the steps.
inline constexpr std::uint64_t kUnboundedSteps = std::numeric_limits<std::uint64_t>::max();

namespace detail {

// The one step loop, inlined into each compiled copy below.
template <FoldBy kFold, class Body>
[[gnu::always_inline]] inline std::uint64_t stepLoop(ChaosGenerator& generator, std::uint64_t count,
                                                     Body& body) {
  struct WriteBack {
    ChaosGenerator& to;
    const ChaosGenerator& from;
    ~WriteBack() { to = from; }
  };
  ChaosGenerator stepped = generator;
  const WriteBack writeBack{generator, stepped};
  std::uint64_t taken = 0;
  while (taken < count) {
    stepped.step<kFold>();
    ++taken;
    const ChaosGenerator& view = stepped;
    if constexpr (std::is_invocable_v<Body&, const ChaosGenerator&, std::uint64_t>) {
      // The number of the step, counted here in a register, where a counter of the body's own
      // would live in the caller's frame and go through memory at every step.
      using Result = std::invoke_result_t<Body&, const ChaosGenerator&, std::uint64_t>;
      if constexpr (std::is_void_v<Result>) {
        body(view, taken);
      } else {
        if (!body(view, taken)) break;
      }
    } else if constexpr (std::is_void_v<std::invoke_result_t<Body&, const ChaosGenerator&>>) {
      body(view);
    } else {
      if (!body(view)) break;
    }
  }
  return taken;
}

template <class Body>
std::uint64_t stepLoopBaseline(ChaosGenerator& generator, std::uint64_t count, Body& body) {
  return stepLoop<FoldBy::Division>(generator, count, body);
}

#ifdef MORV_STEP_PATH_X86
// The same loop with the step and the body compiled for SSE4.1: each floor becomes one roundsd.
// Only SSE4.1 is added (no FMA, no AVX), and the build's -ffp-contract=off holds here as in the
// rest: every product and sum stays rounded on its own. The dispatched copies fold by the
// reciprocal, which takes the division off the step's chain; its test needs a rounding to the
// nearest whole number, one instruction here but a call on the baseline, which keeps dividing.
template <class Body, FoldBy kFold = FoldBy::Reciprocal>
[[gnu::target("sse4.1")]] std::uint64_t stepLoopSse41(ChaosGenerator& generator,
                                                      std::uint64_t count, Body& body) {
  return stepLoop<kFold>(generator, count, body);
}

// And compiled for AVX2, which brings the VEX encoding: the same scalar operations in their
// three-operand forms (vroundsd, vdivsd, ...). "fma" is deliberately not in the target, so that
// not even a builtin could fuse a product with a sum; the machine-code test looks for it.
template <class Body, FoldBy kFold = FoldBy::Reciprocal>
[[gnu::target("avx2")]] std::uint64_t stepLoopAvx2(ChaosGenerator& generator, std::uint64_t count,
                                                   Body& body) {
  return stepLoop<kFold>(generator, count, body);
}
#endif

// The copy of the loop for `path`, which this CPU must have.
template <class Body>
std::uint64_t stepLoopOn(StepPath path, ChaosGenerator& generator, std::uint64_t count,
                         Body& body) {
#ifdef MORV_STEP_PATH_X86
  if (path == StepPath::Avx2) return stepLoopAvx2(generator, count, body);
  if (path == StepPath::Sse41) return stepLoopSse41(generator, count, body);
#else
  (void)path;
#endif
  return stepLoopBaseline(generator, count, body);
}

}  // namespace detail

// runSteps on the path chosen for this run.
template <class Body>
std::uint64_t runSteps(ChaosGenerator& generator, std::uint64_t count, Body&& body) {
  return detail::stepLoopOn(chosenStepPath(), generator, count, body);
}

// runSteps on a given path, for the tests and benchmarks that compare the paths; a path this CPU
// does not have runs the baseline.
template <class Body>
std::uint64_t runSteps(StepPath path, ChaosGenerator& generator, std::uint64_t count, Body&& body) {
  if (!stepPathAvailable(path)) path = StepPath::Baseline;
  return detail::stepLoopOn(path, generator, count, body);
}

namespace detail {

// a x b + c written as the step writes its products and sums, built with the generator's flags:
// a test compares it with a case where a fused multiply-add gives another result, so a build that
// would contract the step's arithmetic fails its tests (the step itself, inline in its callers,
// is pinned by the known-answer tests).
double productThenSum(double a, double b, double c);

}  // namespace detail

}  // namespace morv

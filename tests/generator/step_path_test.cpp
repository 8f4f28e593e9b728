// The step loops' paths, baseline, SSE4.1 and AVX2: each gives the known answers, all give the same
// numbers bit for bit over millions of steps, runSteps leaves the generator as a plain loop of
// steps would, and the switches pick the path they name. Paths the CPU lacks are skipped.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/failure.h"
#include "generator/chaos_generator.h"
#include "generator/negative_check.h"
#include "generator/step_path.h"
#include "generator/warm_up.h"
#include "support/expect_failure.h"
#include "support/key_sets.h"
#include "support/vectors.h"

namespace morv {
namespace {

constexpr StepPath kPaths[] = {StepPath::Baseline, StepPath::Sse41, StepPath::Avx2};

std::vector<StepPath> availablePaths() {
  std::vector<StepPath> paths;
  for (const StepPath path : kPaths) {
    if (stepPathAvailable(path)) paths.push_back(path);
  }
  return paths;
}

// The bits of everything a step leaves behind, the sign of zero included.
using StepBits = std::array<std::uint64_t, 6>;

StepBits bitsOf(const ChaosGenerator& g) {
  return {std::bit_cast<std::uint64_t>(g.X()),  std::bit_cast<std::uint64_t>(g.Y()),
          std::bit_cast<std::uint64_t>(g.Z()),  std::bit_cast<std::uint64_t>(g.d1()),
          std::bit_cast<std::uint64_t>(g.d2()), std::bit_cast<std::uint64_t>(g.d3())};
}

// Mixes the bits of every step into one number, so that two runs compare step by step.
struct StepHash {
  std::uint64_t value = 0xcbf29ce484222325;
  void add(const ChaosGenerator& g) {
    for (const std::uint64_t b : bitsOf(g)) value = (value ^ b) * 0x100000001b3;
  }
};

using test::keysOf;

// MORV_STEP_PATH as the environment gives it (null when not set), on a CPU whose best path is
// `best`.
TEST(StepPaths, TheSwitchesPickThePathTheyName) {
  constexpr StepPath kBaseline = StepPath::Baseline, kSse41 = StepPath::Sse41,
                     kAvx2 = StepPath::Avx2;
  const struct {
    const char* stepPath;
    StepPath best;
    StepPath picked;
  } cases[] = {
      {nullptr, kAvx2, kAvx2},
      {nullptr, kSse41, kSse41},
      {"baseline", kAvx2, kBaseline},
      {"sse41", kAvx2, kSse41},
      {"avx2", kAvx2, kAvx2},
      // A path the CPU lacks: the best it has.
      {"avx2", kSse41, kSse41},
      {"sse41", kBaseline, kBaseline},
      // Names other than the three count as not set; so does the older switch's value.
      {"", kAvx2, kAvx2},
      {"AVX2", kSse41, kSse41},
      {"sse4.1", kAvx2, kAvx2},
      {"avx2 ", kAvx2, kAvx2},
      {"1", kAvx2, kAvx2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pickStepPath(c.stepPath, c.best), c.picked)
        << (c.stepPath ? c.stepPath : "(not set)") << " on " << stepPathName(c.best);
  }
}

// The path of this run is the one the switch picks, so that the forced test runs really run the
// path they are named after.
TEST(StepPaths, ThisRunTakesThePathTheSwitchesPick) {
  StepPath best = StepPath::Baseline;
  for (const StepPath path : availablePaths()) best = path;
  EXPECT_EQ(chosenStepPath(), pickStepPath(std::getenv("MORV_STEP_PATH"), best))
      << stepPathName(chosenStepPath());
  EXPECT_TRUE(stepPathAvailable(StepPath::Baseline));
}

// The negative stream check of every vector after its warm-up, on each path: the counts, the
// iterations at which errors fell (v5 meets nine) and the summary row.
TEST(StepPaths, KnownAnswersOfTheCheckOnEveryPath) {
  auto set = test::loadVectors();
  for (test::Vector* v : set.all()) {
    v->ignore({"blocks_enciphered", "decrypt_blocks", "decrypt_equals_enciphered",
               "decrypt_starts_with_plaintext", "enciphered_text_is_plain_plus", "message",
               "plaintext_bytes", "stream_int_paged", "stream_raw", "tail_fill_values",
               "check.percent_field"});
    const KeySet keys = v->keys();
    EXPECT_EQ(warmUpCount(keys), v->number("warm_up_steps")) << v->name();
    const auto iterations = static_cast<std::uint64_t>(v->number("check.iterations"));
    const std::vector<double> errorIterations = v->numbers("check.error_iterations");
    const std::string summary = v->text("check.summary");
    const double expected[4] = {v->number("check.errors_x"), v->number("check.errors_y"),
                                v->number("check.errors_z"), v->number("check.total")};
    for (const StepPath path : availablePaths()) {
      SCOPED_TRACE(v->name() + " on " + stepPathName(path));
      ChaosGenerator generator;
      warmUp(generator, keys);
      NegativeStreamCounts counts;
      std::vector<double> errorsAt;
      const std::uint64_t taken =
          runSteps(path, generator, iterations, [&](const ChaosGenerator& stepped) {
            const double before = counts.total();
            counts.record(stepped);
            if (counts.total() != before) errorsAt.push_back(counts.iterations());
          });
      EXPECT_EQ(taken, iterations);
      EXPECT_EQ(counts.errorsX(), expected[0]);
      EXPECT_EQ(counts.errorsY(), expected[1]);
      EXPECT_EQ(counts.errorsZ(), expected[2]);
      EXPECT_EQ(counts.total(), expected[3]);
      EXPECT_EQ(errorsAt, errorIterations);
      EXPECT_EQ(summaryRowText(counts), summary);
    }
  }
}

// Two million steps of each key set on every path, compared with the baseline every thousand steps:
// the vectors' keys (v5 with a modulus near 10^15 meets negative stream errors and a fold to M or
// more), a modulus near 2^53 where every product is far beyond the exact whole numbers, and a
// modulus and step that are not whole.
TEST(StepPaths, AllPathsGiveTheSameNumbersBitForBit) {
  if (!stepPathAvailable(StepPath::Sse41)) GTEST_SKIP() << "this CPU has no SSE4.1";
  struct Case {
    std::string name;
    KeySet keys;
    bool meetsErrors;
  };
  std::vector<Case> cases;
  auto set = test::loadVectors();
  for (test::Vector* v : set.all()) {
    v->ignore({"blocks_enciphered", "check", "decrypt_blocks", "decrypt_equals_enciphered",
               "decrypt_starts_with_plaintext", "enciphered_text_is_plain_plus", "message",
               "plaintext_bytes", "stream_int_paged", "stream_raw", "tail_fill_values",
               "warm_up_steps"});
    cases.push_back({v->name(), v->keys(), v->name() == "v5_m1e15_py8"});
  }
  cases.push_back({"M near 2^53", keysOf(9007199254740881, .01, 4e15, 3e15, 2e15), false});
  cases.push_back({"M and D not whole", keysOf(1000003.375, .0123, 500000.5, 1000.25, 10), false});

  constexpr int kChunks = 2000;
  constexpr std::uint64_t kChunkSteps = 1000;
  const std::vector<StepPath> paths = availablePaths();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One generator per path, the baseline's first.
    std::vector<ChaosGenerator> generators(paths.size());
    warmUp(generators[0], c.keys);
    for (ChaosGenerator& g : generators) g = generators[0];
    NegativeStreamCounts counts;
    for (int chunk = 0; chunk < kChunks; ++chunk) {
      StepHash baselineHash;
      runSteps(StepPath::Baseline, generators[0], kChunkSteps, [&](const ChaosGenerator& stepped) {
        baselineHash.add(stepped);
        counts.record(stepped);
      });
      for (std::size_t i = 1; i < paths.size(); ++i) {
        StepHash hash;
        runSteps(paths[i], generators[i], kChunkSteps,
                 [&](const ChaosGenerator& stepped) { hash.add(stepped); });
        ASSERT_EQ(hash.value, baselineHash.value)
            << stepPathName(paths[i]) << ", steps " << chunk * kChunkSteps + 1 << " to "
            << (chunk + 1) * kChunkSteps;
        ASSERT_EQ(bitsOf(generators[i]), bitsOf(generators[0]))
            << stepPathName(paths[i]) << ", after step " << (chunk + 1) * kChunkSteps;
      }
    }
    EXPECT_EQ(counts.errorsFound(), c.meetsErrors) << summaryRowText(counts);
  }
}

// One step with D = 0 is the fold of the start values alone: values where a floor made of
// conversions and masks could differ from the rounding instruction (signed zeros, halves, values at
// and beyond 2^52 and 2^63, a quotient that rounds up to a whole number), or where a fold by the
// reciprocal could differ from the division, give the same bits.
TEST(StepPaths, FoldsAtTheFloorsEdgesAlike) {
  if (!stepPathAvailable(StepPath::Sse41)) GTEST_SKIP() << "this CPU has no SSE4.1";
  const double p52 = 0x1p52;
  const double p63 = 0x1p63;
  const struct {
    double M, V;
  } cases[] = {
      {1000003, 0.0},
      {1000003, -0.0},
      {1000003, -0.5},
      {1000003, 0.5},
      {1, -0.5},
      {3, 3 * p52 + 2},
      {3, -(3 * p52 + 2)},
      {7, p52 - 0.5},
      {7, -(p52 - 0.5)},
      {7, p52 + 1},
      {0.75, p52 + 2},
      {1.5, p63},
      {1.5, -p63},
      {1e-300, 1e-290},
      {1e290, 3e145},
      {2.5, -1e-310},
      {999999999999999, 1e30},
      // Where the dispatched paths' product with 1 / M and the quotient part on either side of a
      // whole number (0.3 x 10 is 3, 0.3 / 0.1 below it), or lie on one, or the product is too
      // large for its test, or 1 / M is not normal.
      {0.1, 0.3},
      {0.1, -0.3},
      {3, 0.9},
      {1000003, 1000003.0 * 999999},
      {1000003, 1000003.0 * 999999 - 0.5},
      {-7, 20},
      {3, 3 * 0x1p49 - 3},
      {1e308, 5e153},
      {1e-305, 3e-300},
  };
  for (const auto& c : cases) {
    ChaosGenerator start;
    KeySet keys = keysOf(c.M, 0, c.V, c.V, c.V);
    keys.BlockSize = 1;
    start.resetFromKeys(keys);
    ChaosGenerator baseline = start;
    runSteps(StepPath::Baseline, baseline, 1, [](const ChaosGenerator&) {});
    for (const StepPath path : availablePaths()) {
      ChaosGenerator g = start;
      runSteps(path, g, 1, [](const ChaosGenerator&) {});
      EXPECT_EQ(bitsOf(g), bitsOf(baseline)) << stepPathName(path) << ": " << c.M << " " << c.V;
    }
  }
  // The quotient that rounds up to 3 x 2^52 + 1 leaves -2 on every path.
  for (const StepPath path : availablePaths()) {
    ChaosGenerator g;
    g.resetFromKeys(keysOf(3, 0, 3 * p52 + 2, 1, 1));
    runSteps(path, g, 1, [](const ChaosGenerator&) {});
    EXPECT_EQ(g.X(), -2) << stepPathName(path);
  }
}

// A loop stops after the step whose body returned false, or after `count` steps; the generator
// ends as plain steps leave it, also when a step or the body throws.
TEST(StepPaths, RunStepsEndsAsPlainStepsWould) {
  const KeySet keys = test::suggestedKeys();
  ChaosGenerator plain;
  warmUp(plain, keys);
  const ChaosGenerator warm = plain;
  std::vector<ChaosGenerator> after(1, plain);
  for (int i = 0; i < 300; ++i) {
    plain.step();
    after.push_back(plain);
  }
  for (const StepPath path : availablePaths()) {
    SCOPED_TRACE(stepPathName(path));
    ChaosGenerator g = warm;
    EXPECT_EQ(runSteps(path, g, 0, [](const ChaosGenerator&) { return true; }), 0u);
    EXPECT_EQ(bitsOf(g), bitsOf(after[0]));

    int seen = 0;
    EXPECT_EQ(runSteps(path, g, 100,
                       [&](const ChaosGenerator& s) {
                         ++seen;
                         EXPECT_EQ(bitsOf(s), bitsOf(after[seen])) << seen;
                       }),
              100u);
    EXPECT_EQ(bitsOf(g), bitsOf(after[100]));

    // Stopped by the body after its 50th call, without a bound.
    int calls = 0;
    EXPECT_EQ(
        runSteps(path, g, kUnboundedSteps, [&](const ChaosGenerator&) { return ++calls < 50; }),
        50u);
    EXPECT_EQ(bitsOf(g), bitsOf(after[150]));

    // A body that throws after its 30th step leaves the state of that step.
    EXPECT_THROW(runSteps(path, g, 1000,
                          [&, n = 0](const ChaosGenerator&) mutable {
                            if (++n == 30) throw std::runtime_error("stop");
                          }),
                 std::runtime_error);
    EXPECT_EQ(bitsOf(g), bitsOf(after[180]));

    // A body told the number of each step, from 1, which ends the loop after its 20th.
    std::uint64_t last = 0;
    EXPECT_EQ(runSteps(path, g, kUnboundedSteps,
                       [&](const ChaosGenerator& s, std::uint64_t step) {
                         EXPECT_EQ(step, last + 1);
                         last = step;
                         EXPECT_EQ(bitsOf(s), bitsOf(after[180 + step])) << step;
                         return step < 20;
                       }),
              20u);
    EXPECT_EQ(bitsOf(g), bitsOf(after[200]));
  }
}

TEST(StepPaths, FailuresOnEveryPath) {
  const struct {
    const char* what;
    KeySet keys;
    FailureKind failure;
  } cases[] = {
      {"modulus zero", keysOf(0, .01, 500000, 1000, 10), FailureKind::DivisionByZero},
      {"changes", keysOf(0, .01, 1e300, 1e300, 1), FailureKind::Overflow},
      {"fold", keysOf(1e-310, 0, 1e10, 1, 1), FailureKind::Overflow},
  };
  for (const StepPath path : availablePaths()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " on " + stepPathName(path));
      ChaosGenerator g;
      g.resetFromKeys(c.keys);
      int calls = 0;
      EXPECT_TRUE(
          test::failsWith([&] { runSteps(path, g, 10, [&](const ChaosGenerator&) { ++calls; }); },
                          c.failure, failureText(c.failure)));
      EXPECT_EQ(calls, 0);
    }
  }
}

}  // namespace
}  // namespace morv

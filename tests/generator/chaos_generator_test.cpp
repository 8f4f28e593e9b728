#include "generator/chaos_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/failure.h"
#include "generator/negative_check.h"
#include "generator/warm_up.h"
#include "keys/key_set.h"
#include "support/expect_failure.h"
#include "support/vectors.h"

namespace morv {
namespace {

// What the generator's tests use of each known-answer vector.
struct Vector {
  std::string name;
  KeySet keys;
  int warmUpSteps;
  double iterations;  // of the negative stream check after the warm-up
  double errorsX, errorsY, errorsZ;
  std::vector<int> errorIterations;
  std::string summary;
};

KeySet keysOf(double M, double O, double R, double B, double D, double X, double Y, double Z,
              double Begin, double BlockSize) {
  KeySet keys;
  keys.M = M;
  keys.O = O;
  keys.R = R;
  keys.B = B;
  keys.D = D;
  keys.X = X;
  keys.Y = Y;
  keys.Z = Z;
  keys.Begin = Begin;
  keys.BlockSize = BlockSize;
  keys.Printable = "Y";
  keys.Bits = "8";
  return keys;
}

// The suggested keys' O, R, B and D as exact doubles.
constexpr double kO = 0x1.4p+3;              // 10
constexpr double kR = 0x1.cp+4;              // 28
constexpr double kB = 0x1.55566cf41f213p+1;  // 2.6667
constexpr double kD = 0x1.47ae147ae147bp-7;  // .01

// The vectors of tests/vectors/vectors.json, in file order; read once, by the first test that asks.
const std::vector<Vector>& vectors() {
  static const std::vector<Vector> all = [] {
    std::vector<Vector> read;
    auto set = test::loadVectors();
    for (test::Vector* v : set.all()) {
      v->ignore({"blocks_enciphered", "decrypt_blocks", "decrypt_equals_enciphered",
                 "decrypt_starts_with_plaintext", "enciphered_text_is_plain_plus", "message",
                 "plaintext_bytes", "stream_int_paged", "stream_raw", "tail_fill_values",
                 "check.percent_field", "check.total"});
      Vector vector{v->name(),
                    v->keys(),
                    static_cast<int>(v->number("warm_up_steps")),
                    v->number("check.iterations"),
                    v->number("check.errors_x"),
                    v->number("check.errors_y"),
                    v->number("check.errors_z"),
                    {},
                    v->text("check.summary")};
      for (const double at : v->numbers("check.error_iterations")) {
        vector.errorIterations.push_back(static_cast<int>(at));
      }
      read.push_back(std::move(vector));
    }
    set.finish();
    return read;
  }();
  return all;
}

bool sameState(const ChaosGenerator& a, const ChaosGenerator& b) {
  return a.X() == b.X() && a.Y() == b.Y() && a.Z() == b.Z() && a.d1() == b.d1() &&
         a.d2() == b.d2() && a.d3() == b.d3();
}

TEST(ChaosGenerator, BuildKeepsProductsAndSumsSeparatelyRounded) {
  // (1 + 2^-30)(1 - 2^-30) = 1 - 2^-60 rounds to 1, so the sum is 0; fused it would be -2^-60.
  EXPECT_EQ(detail::productThenSum(1 + 0x1p-30, 1 - 0x1p-30, -1), 0.0);
}

TEST(ChaosGenerator, FirstStepsAfterTheResetBitForBit) {
  // X, Y, Z, d1, d2, d3 of the first four steps, worked out separately with every operation
  // rounded on its own: v1 (suggested keys) and v5 (M of about 10^15, where every low bit counts).
  const struct {
    const char* vector;
    double expected[4][6];
  } cases[] = {
      {"v1_b16_py8",
       {{0x1.b78d000000000p+18, 0x1.636e000000000p+16, 0x1.e847a00000000p+19, 0x1p+3, 0, 0x1p+4},
        {0x1.947b400000000p+18, 0x1.dad5000000000p+17, 0x1.f9f2800000000p+18, 0x1.cp+2, 0,
         0x1.2p+3},
        {0x1.83c6400000000p+18, 0x1.dfc9c00000000p+18, 0x1.ba16800000000p+18, 0x1.cp+2, 0, 0x1p+3},
        {0x1.8cf9c00000000p+18, 0x1.8a08000000000p+14, 0x1.2a79800000000p+18, 0x1.cp+2, 0,
         0x1.4p+2}}},
      {"v5_m1e15_py8",
       {{0x1.995d129d08000p+48, 0x1.0075952000000p+47, 0x1.8000000000000p+32, 0x1p+3, 0, 0x1p+0},
        {0x1.7d400b6887330p+48, 0x1.01b0612000000p+49, 0x1.6ae0000000000p+49, 0x1.cp+2, 1,
         0x1.ap+3},
        {0x1.8aa9b74ae0140p+48, 0x1.0100000000000p+47, 0x1.5100000000000p+49, 0x1.cp+2, 0,
         0x1.8p+3},
        {0x1.700bf1c363450p+48, 0x1.7840000000000p+49, 0x1.5f20000000000p+49, 0x1.cp+2, 1,
         0x1.ap+3}}},
  };
  for (const auto& c : cases) {
    const auto vector = std::find_if(vectors().begin(), vectors().end(),
                                     [&](const Vector& v) { return c.vector == v.name; });
    ASSERT_NE(vector, vectors().end());
    ChaosGenerator generator;
    generator.resetFromKeys(vector->keys);
    for (const auto& e : c.expected) {
      generator.step();
      const double got[6] = {generator.X(),  generator.Y(),  generator.Z(),
                             generator.d1(), generator.d2(), generator.d3()};
      for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], e[i]) << c.vector << " value " << i;
    }
  }
}

TEST(ChaosGenerator, WarmUpCountsOfTheVectors) {
  for (const Vector& v : vectors()) EXPECT_EQ(warmUpCount(v.keys), v.warmUpSteps) << v.name;
}

// Every vector's check after the warm-up: the counts, the exact iterations at which errors fell,
// and that each error is a folded value below zero with its derived value below the bound.
TEST(ChaosGenerator, NegativeStreamErrorsOfTheVectors) {
  for (const Vector& v : vectors()) {
    SCOPED_TRACE(v.name);
    ChaosGenerator generator;
    warmUp(generator, v.keys);
    NegativeStreamCounts counts;
    std::vector<int> errorIterations;
    for (int i = 1; i <= v.iterations; ++i) {
      generator.step();
      const double before = counts.total();
      counts.record(generator);
      if (counts.total() == before) continue;
      errorIterations.push_back(i);
      EXPECT_EQ(generator.d1() < 1, generator.X() < 0) << i;
      EXPECT_EQ(generator.d2() < 0, generator.Y() < 0) << i;
      EXPECT_EQ(generator.d3() < 1, generator.Z() < 0) << i;
    }
    EXPECT_EQ(counts.iterations(), v.iterations);
    EXPECT_EQ(counts.errorsX(), v.errorsX);
    EXPECT_EQ(counts.errorsY(), v.errorsY);
    EXPECT_EQ(counts.errorsZ(), v.errorsZ);
    EXPECT_EQ(errorIterations, v.errorIterations);
    EXPECT_EQ(summaryRowText(counts), v.summary);
  }
}

// The raw stream file shows X / M, Y / M, Z / M to ten decimals for the 20 steps that follow the
// warm-up and a further Begin + 101 steps.
TEST(ChaosGenerator, RawStreamsOfTheVectors) {
  for (const Vector& v : vectors()) {
    SCOPED_TRACE(v.name);
    std::ifstream file(std::string(MORV_VECTORS) + "/" + v.name + ".stream_raw.txt");
    ASSERT_TRUE(file) << "vector file missing";
    std::string line;
    for (int heading = 0; heading < 4; ++heading) std::getline(file, line);
    ChaosGenerator generator;
    warmUp(generator, v.keys);
    takeSteps(generator, v.keys.Begin + 101);
    for (int i = 1; i <= 20; ++i) {
      ASSERT_TRUE(std::getline(file, line));
      std::istringstream fields(line);
      int number = 0;
      char equals = 0;
      double raw[3] = {};
      fields >> number >> equals >> raw[0] >> raw[1] >> raw[2];
      ASSERT_EQ(number, i) << line;
      generator.step();
      const double shown[3] = {generator.X() / generator.M(), generator.Y() / generator.M(),
                               generator.Z() / generator.M()};
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(shown[k], raw[k], 0.5e-10 + 1e-15) << line;
    }
  }
}

// A step rounds folded values above the range too: the v5 encryption meets one step that folds Y
// to M or more, in block 220 of 16 bytes (the flip value of 2 that changes byte 3509).
TEST(ChaosGenerator, FoldCanReachMOrMore) {
  const Vector& v5 = vectors()[4];
  ChaosGenerator generator;
  warmUp(generator, v5.keys);
  std::vector<int> high;
  for (int i = 1; i <= 250 * 128; ++i) {
    generator.step();
    if (generator.d2() >= 2) {
      high.push_back(i);
      EXPECT_GE(generator.Y(), generator.M());
    }
  }
  ASSERT_EQ(high.size(), 1u);
  EXPECT_GE(high[0], 219 * 128 + 1);
  EXPECT_LE(high[0], 220 * 128);
}

// With the suggested kind of keys the values stay whole and in range, and the derived values
// within their bounds, also for block size 16 (bit count 128).
TEST(ChaosGenerator, SuggestedKeysStayInRange) {
  for (const Vector& v : vectors()) {
    if (v.keys.M > 1e7) continue;
    SCOPED_TRACE(v.name);
    ChaosGenerator generator;
    generator.resetFromKeys(v.keys);
    for (int i = 0; i < 5000; ++i) {
      generator.step();
      for (double value : {generator.X(), generator.Y(), generator.Z()}) {
        ASSERT_EQ(value, std::floor(value));
        ASSERT_GE(value, 0);
        ASSERT_LE(value, v.keys.M - 1);
      }
      ASSERT_GE(generator.d1(), 1);
      ASSERT_LE(generator.d1(), v.keys.BlockSize);
      ASSERT_TRUE(generator.d2() == 0 || generator.d2() == 1);
      ASSERT_GE(generator.d3(), 1);
      ASSERT_LE(generator.d3(), v.keys.BlockSize);
    }
  }
}

// With D = 0 the changes are zero and a step is the fold of the start values alone.
ChaosGenerator foldedOnce(double M, double X, double Y, double Z, double BlockSize = 16) {
  ChaosGenerator generator;
  generator.resetFromKeys(keysOf(M, kO, kR, kB, 0, X, Y, Z, 1, BlockSize));
  generator.step();
  return generator;
}

TEST(ChaosGenerator, FoldAndDerivedValues) {
  const double odd = 1000003;
  const struct {
    double M, V, folded;
  } folds[] = {
      {odd, -0.5, odd - 1},      // floor(-0.5 / M) is -1, -0.5 + M rounds down to M - 1
      {1, -0.5, 0},              // the same with M = 1
      {odd, 2 * odd + 7.75, 7},  // a value that is not whole is rounded down after the fold
      {odd, -3 * odd, 0},
  };
  for (const auto& c : folds) {
    const ChaosGenerator g = foldedOnce(c.M, c.V, c.V, c.V);
    EXPECT_EQ(g.X(), c.folded) << c.M << " " << c.V;
    EXPECT_EQ(g.Y(), c.folded) << c.M << " " << c.V;
    EXPECT_EQ(g.Z(), c.folded) << c.M << " " << c.V;
  }
  // d2 at the middle of an odd M, and the partners at both ends of the range.
  EXPECT_EQ(foldedOnce(odd, 0, (odd - 1) / 2, 0).d2(), 0);
  EXPECT_EQ(foldedOnce(odd, 0, (odd + 1) / 2, 0).d2(), 1);
  const ChaosGenerator ends = foldedOnce(odd, 0, 0, odd - 1);
  EXPECT_EQ(ends.d1(), 1);
  EXPECT_EQ(ends.d3(), 16);
  // The product comes before the division: (1 / 49) x 49 would round below 1.
  const ChaosGenerator productFirst = foldedOnce(49, 1, 0, 1, 49);
  EXPECT_EQ(productFirst.d1(), 2);
  EXPECT_EQ(productFirst.d3(), 2);
}

// V / M rounds up to a whole number although V is below it times M: all three values fold to -2
// and all three derived values fall below their bounds in the same step.
TEST(ChaosGenerator, RoundingFoldsBelowZero) {
  const double V = 13510798882111490;  // 3 x 2^52 + 2
  const ChaosGenerator g = foldedOnce(3, V, V, V);
  EXPECT_EQ(g.X(), -2);
  EXPECT_EQ(g.d1(), -10);  // floor(-32 / 3) + 1
  EXPECT_EQ(g.d2(), -2);
  EXPECT_EQ(g.d3(), -10);
  NegativeStreamCounts counts;
  counts.record(g);
  counts.record(foldedOnce(3, 1, 1, 1));
  EXPECT_EQ(counts.total(), 3);
  EXPECT_EQ(summaryRowText(counts), "There Were 3  In 2  Iterations, Or%150.0000%");
}

// Below 1 the stream stands still from the first step: such a modulus is refused by name.
TEST(ChaosGenerator, ModulusBelowOneIsAProblem) {
  for (const double M : {0.999, 0.0, -1.0, -1e300}) {
    EXPECT_PROBLEM(modulusProblem(M), FailureKind::BadModulus,
                   "is below 1, where the generator folds every value to 0 or -1: its stream "
                   "stands still, so a file would be scrambled by nothing or lose every bit")
        << M;
  }
  for (const double M : {1.0, 1000003.0}) EXPECT_EQ(modulusProblem(M), std::nullopt) << M;
}

TEST(ChaosGenerator, Failures) {
  const KeySet suggested = vectors()[0].keys;
  KeySet zeroM = suggested;
  zeroM.M = 0;
  // No check of the keys comes first: the first warm-up step fails.
  EXPECT_TRUE(test::failsWith(
      [&] {
        ChaosGenerator g;
        warmUp(g, zeroM);
      },
      FailureKind::DivisionByZero, kDivisionByZero));
  KeySet noWarmUp = zeroM;
  noWarmUp.Begin = -31;
  ChaosGenerator idle;
  EXPECT_NO_THROW(warmUp(idle, noWarmUp));
  EXPECT_EQ(idle.X(), noWarmUp.X);

  const struct {
    const char* what;
    KeySet keys;
  } overflows[] = {
      // X x Y leaves the double range; it comes before the division, so M = 0 does not matter.
      {"changes", keysOf(0, kO, kR, kB, kD, 1e300, 1e300, 1, 1, 16)},
      // V / M is infinite for a tiny M.
      {"fold", keysOf(1e-310, kO, kR, kB, 0, 1e10, 1, 1, 1, 16)},
      // X x BlockSize is infinite.
      {"derived", keysOf(1e300, kO, kR, kB, 0, 5e299, 1, 1, 1, 1e300)},
  };
  for (const auto& c : overflows) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(test::failsWith(
        [&] {
          ChaosGenerator g;
          g.resetFromKeys(c.keys);
          g.step();
        },
        FailureKind::Overflow, kOverflow));
  }
}

// The warm-up takes Begin + 31 steps rounded half to even, none when that is 0 or less, and fails
// outside the 16-bit range.
TEST(ChaosGenerator, WarmUpStepCount) {
  const KeySet suggested = vectors()[0].keys;
  const struct {
    double Begin;
    int count;
  } counts[] = {{1, 32},    {0.5, 32},   {1.5, 32},      {2.5, 34},        {-31, 0},
                {-31.5, 0}, {-100, -69}, {32736, 32767}, {32736.49, 32767}};
  for (const auto& c : counts) {
    KeySet keys = suggested;
    keys.Begin = c.Begin;
    EXPECT_EQ(warmUpCount(keys), c.count) << c.Begin;
    ChaosGenerator warm;
    warmUp(warm, keys);
    ChaosGenerator stepped;
    stepped.resetFromKeys(keys);
    for (int i = 0; i < c.count; ++i) stepped.step();
    EXPECT_TRUE(sameState(warm, stepped)) << c.Begin;
    stepped.step();
    EXPECT_FALSE(sameState(warm, stepped)) << c.Begin;
  }
  for (double Begin : {32736.5, 32737.0, -32800.0}) {
    KeySet keys = suggested;
    keys.Begin = Begin;
    EXPECT_TRUE(test::failsWith(
        [&] {
          ChaosGenerator g;
          warmUp(g, keys);
        },
        FailureKind::Overflow, kOverflow))
        << Begin;
  }
}

}  // namespace
}  // namespace morv

#include "generator/cycle_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "generator/chaos_generator.h"
#include "generator/warm_up.h"
#include "support/key_sets.h"

namespace morv {
namespace {

// Small moduli, so that the streams repeat within a few hundred thousand steps.
KeySet smallKeys(double M, double X, double Y, double Z) {
  KeySet keys = test::suggestedKeys();
  keys.M = M;
  keys.X = X;
  keys.Y = Y;
  keys.Z = Z;
  return keys;
}

// The cycle found the slow way: every state remembered with the step after which it came.
StreamCycle bruteForceCycle(ChaosGenerator generator) {
  // The states are whole numbers below M, so three of them make one key.
  const double M = generator.M();
  std::unordered_map<double, std::uint64_t> seen;
  for (std::uint64_t step = 0;; ++step) {
    const auto [at, inserted] =
        seen.try_emplace((generator.X() * M + generator.Y()) * M + generator.Z(), step);
    if (!inserted) return {at->second, step - at->second};
    generator.step();
  }
}

struct Counting final : CycleSearchObserver {
  void progress(CycleStage stage, std::uint64_t done, std::uint64_t total) override {
    reports.push_back({stage, done, total});
  }
  struct Report {
    CycleStage stage;
    std::uint64_t done, total;
  };
  std::vector<Report> reports;
};

TEST(CycleSearch, FindsTheTailAndPeriodThatEveryStateRememberedGives) {
  const std::vector<KeySet> keySets = {
      smallKeys(101, 70, 10, 1),
      smallKeys(1009, 700, 30, 3),
      smallKeys(10007, 7001, 100, 10),
      smallKeys(10007, 5000, 2000, 900),
  };
  for (const KeySet& keys : keySets) {
    ChaosGenerator generator;
    warmUp(generator, keys);
    const StreamCycle expected = bruteForceCycle(generator);
    const std::optional<StreamCycle> found = findCycle(generator, std::uint64_t{1} << 40);
    ASSERT_TRUE(found) << "M " << keys.M << " X " << keys.X;
    EXPECT_EQ(*found, expected) << "M " << keys.M << " X " << keys.X << ": tail " << found->tail
                                << " period " << found->period;
  }
}

// A start in the cycle has no tail; the search reports the whole cycle from there.
TEST(CycleSearch, AStartInTheCycleHasNoTail) {
  ChaosGenerator generator;
  warmUp(generator, smallKeys(10007, 7001, 100, 10));
  const StreamCycle whole = bruteForceCycle(generator);
  for (std::uint64_t i = 0; i < whole.tail + 5; ++i) generator.step();
  EXPECT_EQ(findCycle(generator, std::uint64_t{1} << 40), (StreamCycle{0, whole.period}));
}

// The bound counts the steps of the period search: one step fewer than it needs finds nothing,
// and what it needs is below three times the larger of tail and period.
TEST(CycleSearch, TheBoundIsTheStepsOfTheStreamSearched) {
  ChaosGenerator start;
  warmUp(start, smallKeys(10007, 7001, 100, 10));
  ChaosGenerator generator = start;
  const PeriodSearch search = searchPeriod(
      generator, std::uint64_t{1} << 40, [](const ChaosGenerator&) {}, nullptr);
  ASSERT_TRUE(search.period);
  const StreamCycle cycle = bruteForceCycle(start);
  EXPECT_LT(search.steps, 3 * std::max(cycle.tail + 1, cycle.period));
  generator = start;
  EXPECT_EQ(findCycle(generator, search.steps), cycle);
  generator = start;
  EXPECT_EQ(findCycle(generator, search.steps - 1), std::nullopt);
  generator = start;
  EXPECT_EQ(findCycle(generator, 0), std::nullopt);
}

// The reports rise to their totals, stage by stage, and the last of each stage is its end.
TEST(CycleSearch, ReportsProgressOfBothStages) {
  ChaosGenerator generator;
  warmUp(generator, smallKeys(30011, 20000, 100, 10));
  Counting observer;
  const std::optional<StreamCycle> cycle = findCycle(generator, std::uint64_t{1} << 40, &observer);
  ASSERT_TRUE(cycle);
  ASSERT_FALSE(observer.reports.empty());
  CycleStage stage = CycleStage::Period;
  std::uint64_t done = 0;
  for (const Counting::Report& report : observer.reports) {
    if (report.stage != stage) {
      EXPECT_EQ(report.stage, CycleStage::Tail);
      stage = report.stage;
      done = 0;
    }
    EXPECT_GE(report.done, done);
    EXPECT_LE(report.done, report.total);
    done = report.done;
  }
  EXPECT_EQ(stage, CycleStage::Tail);
  EXPECT_EQ(done, cycle->period + cycle->tail);
}

}  // namespace
}  // namespace morv

/*
 * Runs counting work through runOnThreads and inspects the counts after it returns, which relies
 * on the call blocking until its items are done. Covered are ordinary runs, runs with fewer items
 * than jobs or none, and work that throws.
 */
#include "common/run_on_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace morv {
namespace {

TEST(RunOnThreads, EveryItemIsTakenOnceOnAThreadOfItsOwnNumber) {
  constexpr std::size_t kCount = 1000;
  constexpr std::size_t kJobs = 7;
  // Atomic because several threads count at once; a skipped item would stay 0 and a repeated one
  // reach 2.
  std::vector<std::atomic<int>> taken(kCount);
  std::atomic<bool> threadInRange{true};
  runOnThreads(kCount, kJobs, [&](std::size_t index, std::size_t thread) {
    ++taken[index];
    if (thread >= kJobs) threadInRange = false;
  });
  EXPECT_TRUE(std::all_of(taken.begin(), taken.end(), [](const auto& n) { return n == 1; }));
  EXPECT_TRUE(threadInRange.load());
  // Fewer items than jobs, and none.
  std::atomic<int> calls{0};
  // Thread numbers must stay below the item count, not just below 64: two good calls add 2, while
  // a number of 2 or more adds 100.
  runOnThreads(2, 64, [&](std::size_t, std::size_t thread) { calls += thread < 2 ? 1 : 100; });
  runOnThreads(0, 4, [&](std::size_t, std::size_t) { calls += 1000; });
  EXPECT_EQ(calls.load(), 2);
}

// An item whose work throws stops no other: all are done, then the exception comes out once.
TEST(RunOnThreads, AThrowingItemLeavesTheOthersDoneAndIsThrownOnceAtTheEnd) {
  constexpr std::size_t kCount = 500;
  std::vector<std::atomic<int>> taken(kCount);
  const auto work = [&](std::size_t index, std::size_t) {
    ++taken[index];
    // Items 7, 107, 207, 307 and 407 throw, each after being counted.
    if (index % 100 == 7) throw std::runtime_error("item failed");
  };
  EXPECT_THROW(runOnThreads(kCount, 5, work), std::runtime_error);
  EXPECT_TRUE(std::all_of(taken.begin(), taken.end(), [](const auto& n) { return n == 1; }));
}

}  // namespace
}  // namespace morv

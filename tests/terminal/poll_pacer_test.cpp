#include "terminal/poll_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace morv {
namespace {

// A clock the test moves by hand, counting its reads.
struct FakeClock {
  SteadyMillis now = 1000;
  int reads = 0;
  SteadyClock function() {
    return [this] {
      ++reads;
      return now;
    };
  }
};

// The checks until one goes on to look (that one included).
int checksUntilLook(PollPacer& pacer) {
  int checks = 1;
  while (pacer.skip()) ++checks;
  return checks;
}

TEST(PollPacer, FirstLookMayReadKeysAndDrawAtOnce) {
  FakeClock clock;
  PollPacer pacer(clock.function());
  EXPECT_EQ(checksUntilLook(pacer), 1);
  pacer.look();
  EXPECT_TRUE(pacer.takeInputTurn());
  EXPECT_TRUE(pacer.drawDue());
}

TEST(PollPacer, StrideDoublesWhileLooksComeFastUpToItsCapAndSkipsTheChecksBetween) {
  FakeClock clock;
  PollPacer pacer(clock.function());
  std::uint32_t expected = 1;
  for (int look = 0; look < 20; ++look) {
    EXPECT_EQ(checksUntilLook(pacer), static_cast<int>(expected)) << "look " << look;
    const int readsBefore = clock.reads;
    pacer.look();
    EXPECT_EQ(clock.reads, readsBefore + 1) << "one clock read a look";
    pacer.done();
    expected = std::min(expected * 2, PollPacer::kMaxStride);
    EXPECT_EQ(pacer.stride(), expected);
  }
  EXPECT_EQ(pacer.stride(), PollPacer::kMaxStride);
}

TEST(PollPacer, StrideKeepsOrShrinksByHowLongTheLastStrideTook) {
  const struct {
    SteadyMillis elapsed;
    std::uint32_t stride;
  } cases[] = {
      {1, 64},   // on target: kept
      {8, 64},   // twice the target: still kept
      {9, 28},   // 64 * 4 / 9
      {16, 16},  // four times the target: a quarter
      {300, 1},  // a slow caller: a look at every check
  };
  for (const auto& c : cases) {
    FakeClock clock;
    PollPacer pacer(clock.function());
    for (int look = 0; look < 6; ++look) {  // up to 64 with no time passing
      checksUntilLook(pacer);
      pacer.look();
      pacer.done();
    }
    ASSERT_EQ(pacer.stride(), 64u);
    clock.now += c.elapsed;
    checksUntilLook(pacer);
    pacer.look();
    pacer.done();
    EXPECT_EQ(pacer.stride(), c.stride) << "after " << c.elapsed << " ms";
  }
}

TEST(PollPacer, KeysAreReadEvery10MsAndARedrawIsDue16MsAfterTheLastOne) {
  FakeClock clock;
  PollPacer pacer(clock.function());
  pacer.look();
  ASSERT_TRUE(pacer.takeInputTurn());
  EXPECT_FALSE(pacer.takeInputTurn()) << "a turn is taken once";
  pacer.drawn();
  for (SteadyMillis step = 1; step <= 40; ++step) {
    clock.now += 1;
    pacer.look();
    EXPECT_EQ(pacer.takeInputTurn(), step % 10 == 0) << step;
    EXPECT_EQ(pacer.drawDue(), step >= 16) << step;  // no redraw was done on it
  }
  pacer.drawn();
  clock.now += 15;
  pacer.look();
  EXPECT_FALSE(pacer.drawDue());
  clock.now += 1;
  pacer.look();
  EXPECT_TRUE(pacer.drawDue());
}

TEST(PollPacer, ALookThatThrewIsTriedAgainAtTheNextCheck) {
  FakeClock clock;
  PollPacer pacer(clock.function());
  for (int look = 0; look < 5; ++look) {
    checksUntilLook(pacer);
    pacer.look();
    pacer.done();
  }
  ASSERT_GT(pacer.stride(), 1u);
  checksUntilLook(pacer);
  // The look throws before done(): every later check goes on until one ends with done().
  EXPECT_FALSE(pacer.skip());
  EXPECT_FALSE(pacer.skip());
  pacer.look();
  pacer.done();
  EXPECT_TRUE(pacer.skip());
}

TEST(PollPacer, RestartAfterAKeyWaitLooksAtTheNextCheckWithAStrideOfOne) {
  FakeClock clock;
  PollPacer pacer(clock.function());
  for (int look = 0; look < 8; ++look) {
    checksUntilLook(pacer);
    pacer.look();
    pacer.done();
  }
  ASSERT_TRUE(pacer.skip());
  pacer.restart();
  EXPECT_EQ(pacer.stride(), 1u);
  EXPECT_FALSE(pacer.skip());
}

// A loop that checks for a key every 500 ns for one second, redrawing whenever it may.
TEST(PollPacer, AFastLoopLooksAboutOnceAMillisecondAndDrawsAbout60TimesASecond) {
  SteadyMillis nanos = 0;
  int clockReads = 0;
  PollPacer pacer([&] {
    ++clockReads;
    return nanos / 1'000'000;
  });
  int inputTurns = 0;
  int draws = 0;
  for (int check = 0; check < 2'000'000; ++check) {
    nanos += 500;
    if (pacer.skip()) continue;
    pacer.look();
    if (pacer.takeInputTurn()) ++inputTurns;
    if (pacer.drawDue()) {
      pacer.drawn();
      ++draws;
    }
    pacer.done();
  }
  // Once a millisecond, and a few more while the stride grows from 1.
  EXPECT_LE(clockReads, 1020);
  EXPECT_GE(clockReads, 900);
  EXPECT_GE(draws, 55);
  EXPECT_LE(draws, 63);
  EXPECT_GE(inputTurns, 80);
  EXPECT_LE(inputTurns, 101);
}

}  // namespace
}  // namespace morv

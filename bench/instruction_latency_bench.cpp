// Latencies of the scalar double instructions the step is made of, and the rate of the divider,
// on this machine: the figures the step's floor is worked out from. Each row times a chain of one
// instruction, every one waiting for the one before, except BM_DividerRate, whose eight chains of
// divisions are independent, so that only the divider's occupancy per division is left. The
// counter `per_op` is the time of one instruction.
//
// The floor of a step, from these: the longest loop through the step runs from X to the new Y,
// (((R x X) - Y) - X x Z) x D, the move and the fold, and from that Y to the next X,
// (Y - X) x O x D, the move and the fold. The fold by the reciprocal (the dispatched paths') is a
// product, a floor, the product q x M, the difference and a floor. Over the two steps that is 8
// products, 4 floors, 6 sums that feed a product or a floor and 1 sum that feeds a sum; per step 4
// products, 2 floors, 3 sums that feed something else and half a sum that feeds a sum. The sums
// come from the rows of pairs (BM_AddsdThenRoundsd less BM_Vroundsd, and half of
// BM_AddsdThenAddsd): on the machine measured that is (4 + 2 + 3) x 3 cycles + 0.5 x 2 cycles, 28
// cycles or about 8.75 ns at 3.2 GHz. The divisions of d1, d2 and d3 are off that loop: three a
// step keep the divider busy for 3 x `BM_DividerRate`, under half of it, so the divider does not
// bind. Folding by division puts a division (BM_Divsd) in place of the fold's first product, and
// the fold's three divisions, which become ready together, then wait for each other: played out
// over many steps, with the divider serving the oldest ready division first, that adds about 1.3
// ns. BM_Step and BM_StepFoldByDivision in generator_bench are the steps to compare.

#include <benchmark/benchmark.h>

#include "generator/step_path.h"

namespace {

#if defined(__x86_64__) && defined(__GNUC__)

// Each asm statement holds a run of 100 instructions, so that nothing the compiler puts between
// the statements (it moves x through a general register) counts.
#define MORV_HUNDRED(instruction) ".rept 100\n" instruction "\n.endr"
constexpr int kRuns = 10;
constexpr int kChain = kRuns * 100;

// One row per instruction, which needs the CPU of the path `needs`: `step` applies it once to
// `x`, with `k` as its other operand where it has one; `k` keeps x away from overflow and
// underflow over a chain.
template <class Step>
void timeChain(benchmark::State& state, morv::StepPath needs, double k, Step step) {
  if (!morv::stepPathAvailable(needs)) {
    state.SkipWithError("this CPU does not have the instruction");
    return;
  }
  for (auto _ : state) {
    double x = 1000003.5;
    for (int i = 0; i < kRuns; ++i) step(x, k);
    benchmark::DoNotOptimize(x);
  }
  state.counters["per_op"] = benchmark::Counter(
      kChain, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Addsd(benchmark::State& state) {
  timeChain(state, morv::StepPath::Baseline, 1, [](double& x, double k) {
    asm(MORV_HUNDRED("addsd %1, %0") : "+x"(x) : "x"(k));
  });
}
BENCHMARK(BM_Addsd);

void BM_Mulsd(benchmark::State& state) {
  timeChain(state, morv::StepPath::Baseline, 1.0000001, [](double& x, double k) {
    asm(MORV_HUNDRED("mulsd %1, %0") : "+x"(x) : "x"(k));
  });
}
BENCHMARK(BM_Mulsd);

// Divided by a number of full mantissa, as M / V and V / M are, not a power of two.
void BM_Divsd(benchmark::State& state) {
  timeChain(state, morv::StepPath::Baseline, 1.0000001, [](double& x, double k) {
    asm(MORV_HUNDRED("divsd %1, %0") : "+x"(x) : "x"(k));
  });
}
BENCHMARK(BM_Divsd);

void BM_Roundsd(benchmark::State& state) {
  timeChain(state, morv::StepPath::Sse41, 0, [](double& x, double) {
    asm(MORV_HUNDRED("roundsd $9, %0, %0") : "+x"(x));
  });
}
BENCHMARK(BM_Roundsd);

void BM_Vroundsd(benchmark::State& state) {
  timeChain(state, morv::StepPath::Avx2, 0, [](double& x, double) {
    asm(MORV_HUNDRED("vroundsd $9, %0, %0, %0") : "+x"(x));
  });
}
BENCHMARK(BM_Vroundsd);

// Eight independent divisions at a time: the time one division keeps the divider.
void BM_DividerRate(benchmark::State& state) {
  const double k = 1.0000001;
  for (auto _ : state) {
    double x[8] = {1e6, 2e6, 3e6, 4e6, 5e6, 6e6, 7e6, 8e6};
    for (int i = 0; i < kRuns; ++i) {
      asm(MORV_HUNDRED("divsd %8, %0\ndivsd %8, %1\ndivsd %8, %2\ndivsd %8, %3\n"
                       "divsd %8, %4\ndivsd %8, %5\ndivsd %8, %6\ndivsd %8, %7")
          : "+x"(x[0]), "+x"(x[1]), "+x"(x[2]), "+x"(x[3]), "+x"(x[4]), "+x"(x[5]), "+x"(x[6]),
            "+x"(x[7])
          : "x"(k));
    }
    for (const double& v : x) benchmark::DoNotOptimize(v);
  }
  state.counters["per_op"] = benchmark::Counter(
      kChain * 8, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DividerRate);

// Chains of two instructions in turn, each waiting for the other: the sum of the two latencies as
// the step meets them, one feeding the other. A sum that feeds a sum can take less than a sum that
// feeds a product or a rounding (two cycles against three on the machine measured), so the floor
// counts the step's chain by these, not by the rows above. `per_op` is the time of one pair.
template <class Pair>
void timePairs(benchmark::State& state, Pair pair) {
  if (!morv::stepPathAvailable(morv::StepPath::Avx2)) {
    state.SkipWithError("this CPU does not have the instructions");
    return;
  }
  for (auto _ : state) {
    double x = 1000003.5;
    for (int i = 0; i < kRuns; ++i) pair(x);
    benchmark::DoNotOptimize(x);
  }
  state.counters["per_op"] = benchmark::Counter(
      kChain, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MulsdThenAddsd(benchmark::State& state) {
  timePairs(state, [](double& x) {
    const double k = 1.0000001, c = 0.5;
    asm(MORV_HUNDRED("vmulsd %1, %0, %0\nvaddsd %2, %0, %0") : "+x"(x) : "x"(k), "x"(c));
  });
}
BENCHMARK(BM_MulsdThenAddsd);

void BM_MulsdThenRoundsd(benchmark::State& state) {
  timePairs(state, [](double& x) {
    const double k = 1.0000001;
    asm(MORV_HUNDRED("vmulsd %1, %0, %0\nvroundsd $9, %0, %0, %0") : "+x"(x) : "x"(k));
  });
}
BENCHMARK(BM_MulsdThenRoundsd);

void BM_AddsdThenRoundsd(benchmark::State& state) {
  timePairs(state, [](double& x) {
    const double c = 0.5;
    asm(MORV_HUNDRED("vaddsd %1, %0, %0\nvroundsd $9, %0, %0, %0") : "+x"(x) : "x"(c));
  });
}
BENCHMARK(BM_AddsdThenRoundsd);

void BM_AddsdThenAddsd(benchmark::State& state) {
  timePairs(state, [](double& x) {
    const double c = 0.5;
    asm(MORV_HUNDRED("vaddsd %1, %0, %0\nvaddsd %1, %0, %0") : "+x"(x) : "x"(c));
  });
}
BENCHMARK(BM_AddsdThenAddsd);

#endif

}  // namespace

BENCHMARK_MAIN();

#include "generator/serial_counts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/maths.h"

namespace morv {

SerialCounts::SerialCounts(std::size_t positions)
    : positions_(positions),
      ranges_(std::min(positions, kMostPairRanges)),
      rangeOf_(positions + 2, static_cast<std::uint8_t>(kMostPairRanges)) {
  for (std::size_t value = 1; value <= positions; ++value) {
    rangeOf_[value] = static_cast<std::uint8_t>((value - 1) * ranges_ / positions);
  }
}

std::vector<std::size_t> SerialCounts::rangeStarts() const {
  std::vector<std::size_t> starts;
  // The least value v of range r has (v - 1) x ranges / positions >= r: v - 1 is the quotient
  // r x positions / ranges rounded up.
  for (std::size_t range = 0; range <= ranges_; ++range) {
    starts.push_back((range * positions_ + ranges_ - 1) / ranges_ + 1);
  }
  return starts;
}

namespace {

#ifdef __SSE2__
// The four 32-bit lanes' sum.
std::uint64_t laneSum(__m128i lanes) {
  alignas(16) std::array<std::uint32_t, 4> parts{};
  _mm_store_si128(reinterpret_cast<__m128i*>(parts.data()), lanes);
  return std::uint64_t{parts[0]} + parts[1] + parts[2] + parts[3];
}
#endif

}  // namespace

void SerialCounts::take(Totals& totals, const std::int16_t* lead, std::size_t count) const {
  const std::int16_t* values = lead + kMostLag;
  std::size_t done = 0;
#ifdef __SSE2__
  // Eight draws at a time: each pmaddwd multiplies eight pairs of 16-bit values and adds them two
  // by two into four 32-bit lanes. A value is at most 16,384 (the one above 16,383 positions), so
  // a lane gains at most 2^29 a round, and seven rounds stay below 2^32 before the lanes are added
  // up (eight could reach it).
  constexpr std::size_t kRounds = 7;
  const __m128i ones = _mm_set1_epi16(1);
  while (count - done >= 8 * kRounds) {
    __m128i sum = _mm_setzero_si128();
    __m128i squares = _mm_setzero_si128();
    __m128i products[kMostLag];
    for (__m128i& product : products) product = _mm_setzero_si128();
    for (std::size_t round = 0; round < kRounds; ++round, done += 8) {
      const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + done));
      sum = _mm_add_epi32(sum, _mm_madd_epi16(now, ones));
      squares = _mm_add_epi32(squares, _mm_madd_epi16(now, now));
#pragma GCC unroll 8
      for (std::size_t lag = 1; lag <= kMostLag; ++lag) {
        const __m128i before =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + done - lag));
        products[lag - 1] = _mm_add_epi32(products[lag - 1], _mm_madd_epi16(now, before));
      }
    }
    totals.sum += laneSum(sum);
    totals.squares += laneSum(squares);
    for (std::size_t lag = 0; lag < kMostLag; ++lag) {
      totals.lagProducts[lag] += laneSum(products[lag]);
    }
  }
#endif
  for (; done < count; ++done) {
    const auto now = static_cast<std::uint64_t>(values[done]);
    totals.sum += now;
    totals.squares += now * now;
    for (std::size_t lag = 1; lag <= kMostLag; ++lag) {
      totals.lagProducts[lag - 1] += now * static_cast<std::uint64_t>(lead[kMostLag + done - lag]);
    }
  }
  for (std::size_t i = 0; totals.draws + i < kMostLag && i < count; ++i) {
    totals.first[totals.draws + i] = static_cast<std::uint32_t>(values[i]);
  }
  totals.draws += count;
}

void SerialCounts::takeBatch() {
  take(totals_, batch_.data(), filled_);
  std::copy(batch_.end() - kMostLag, batch_.end(), batch_.begin());
  filled_ = 0;
}

SerialCounts::Totals SerialCounts::current() const {
  Totals totals = totals_;
  take(totals, batch_.data(), filled_);
  return totals;
}

std::vector<std::uint64_t> SerialCounts::pairCounts() const {
  std::vector<std::uint64_t> counts;
  for (std::size_t a = 0; a < ranges_; ++a) {
    for (std::size_t b = 0; b < ranges_; ++b) counts.push_back(pairs_[a * kPairSide + b]);
  }
  return counts;
}

std::optional<double> SerialCounts::autocorrelation(std::size_t lag) const {
  const Totals totals = current();
  if (lag < 1 || lag > kMostLag || totals.draws <= lag) return std::nullopt;
  // With n draws, S their sum and mean S / n: the numerator is the sum of the products x[t] x[t +
  // lag] less mean x (the sum of the first n - lag, plus the sum of the last n - lag) plus (n -
  // lag) mean^2, the denominator the sum of squares less S^2 / n. The sums are exact; long double
  // keeps the difference of the first terms to some 19 digits.
  using Real = long double;
  const Real n = static_cast<Real>(totals.draws);
  const Real sum = static_cast<Real>(totals.sum);
  const Real mean = sum / n;
  std::uint64_t lastFew = 0;
  std::uint64_t firstFew = 0;
  const std::int16_t* end = batch_.data() + kMostLag + filled_;
  for (std::size_t back = 1; back <= lag; ++back) {
    lastFew += static_cast<std::uint64_t>(*(end - back));
    firstFew += totals.first[back - 1];
  }
  const Real spread = static_cast<Real>(totals.squares) - sum * mean;
  if (!(spread > 0)) return std::nullopt;
  const Real heads = sum - static_cast<Real>(lastFew);
  const Real tails = sum - static_cast<Real>(firstFew);
  const Real together = static_cast<Real>(totals.lagProducts[lag - 1]) - mean * (heads + tails) +
                        (n - static_cast<Real>(lag)) * mean * mean;
  return static_cast<double>(together / spread);
}

std::optional<PairTest> successivePairTest(const SerialCounts& counts) {
  const std::vector<std::uint64_t> table = counts.pairCounts();
  const std::size_t side = counts.ranges();
  std::vector<std::size_t> kept;
  for (std::size_t range = 0; range < counts.ranges(); ++range) kept.push_back(range);
  for (;;) {
    if (kept.size() < 2) return std::nullopt;
    std::vector<double> rows(kept.size());
    std::vector<double> columns(kept.size());
    double pairs = 0;
    for (std::size_t a = 0; a < kept.size(); ++a) {
      for (std::size_t b = 0; b < kept.size(); ++b) {
        const auto count = static_cast<double>(table[kept[a] * side + kept[b]]);
        rows[a] += count;
        columns[b] += count;
        pairs += count;
      }
    }
    // The least expected count is that of the least row and the least column.
    const double leastRow = *std::min_element(rows.begin(), rows.end());
    const double leastColumn = *std::min_element(columns.begin(), columns.end());
    if (!(pairs > 0) || leastRow * leastColumn / pairs < kLeastExpectedCount) {
      // A range far below its even share leaves; where the fewest is near it, leaving ranges
      // out takes as many expected draws from each count as it gives, and the draws are too few.
      std::size_t fewest = 0;
      for (std::size_t i = 1; i < kept.size(); ++i) {
        if (rows[i] + columns[i] < rows[fewest] + columns[fewest]) fewest = i;
      }
      const double evenShare = 2 * pairs / static_cast<double>(kept.size());
      if (!(rows[fewest] + columns[fewest] < evenShare / 2)) return std::nullopt;
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(fewest));
      continue;
    }
    PairTest result;
    result.ranges = kept.size();
    result.pairs = static_cast<std::uint64_t>(pairs);
    for (std::size_t a = 0; a < kept.size(); ++a) {
      for (std::size_t b = 0; b < kept.size(); ++b) {
        const double expected = rows[a] * columns[b] / pairs;
        const double off = static_cast<double>(table[kept[a] * side + kept[b]]) - expected;
        result.test.statistic += off * off / expected;
      }
    }
    const auto free = static_cast<double>(kept.size() - 1);
    result.test.degrees = free * free;
    result.test.pValue = chiSquareUpperTail(result.test.statistic, result.test.degrees);
    return result;
  }
}

std::optional<RunsTest> runsTest(std::uint64_t zeros, std::uint64_t ones, std::uint64_t runs) {
  if (zeros < kLeastRunsEach || ones < kLeastRunsEach) return std::nullopt;
  using Real = long double;
  const Real n0 = static_cast<Real>(zeros);
  const Real n1 = static_cast<Real>(ones);
  const Real n = n0 + n1;
  const Real twice = 2 * n0 * n1;
  const Real expected = 1 + twice / n;
  const Real variance = twice * (twice - n) / (n * n * (n - 1));
  RunsTest test;
  test.expected = static_cast<double>(expected);
  test.z = static_cast<double>((static_cast<Real>(runs) - expected) / maths::sqrt(variance));
  test.pValue = maths::erfc(std::fabs(test.z) / std::numbers::sqrt2);
  return test;
}

}  // namespace morv

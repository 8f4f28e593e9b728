/*
 * Sizes a visit's lists of counts from BlockSize and looks counts up in them; the header's raise
 * fills them, rounding values as lastValueFor rounds the size, so both agree on the last column.
 */
#include "generator/distribution_view.h"

#include <algorithm>

#include "common/failure.h"
#include "text/number_text.h"

namespace morv {

int lastValueFor(double blockSize) {
  const double last = roundHalfEven(blockSize);
  // Negated so that a NaN, which fails both comparisons, throws too instead of reaching the cast;
  // -0.5 rounds to zero and passes.
  if (!(last >= 0 && last <= ValueCounts::kMaxLastValue))
    throw Failure(FailureKind::SubscriptOutOfRange);
  return static_cast<int>(last);
}

ValueCounts::ValueCounts(double blockSize) : lastValue_(lastValueFor(blockSize)) {
  for (std::vector<std::int16_t>& list : lists_) {
    list.assign(static_cast<std::size_t>(lastValue_) + 1, 0);
  }
}

std::int16_t ValueCounts::count(ViewSection section, int value) const {
  if (value < 0 || value > lastValue_) return 0;
  return lists_[listOf(section)][static_cast<std::size_t>(value)];
}

std::uint64_t ColumnHeights::tallest() const {
  // The range is never empty: lastValueFor refuses sizes that round below 0, so heights_ has at
  // least the column of 0.
  return *std::max_element(heights_.begin(), heights_.end());
}

ViewWindow sectionWindow(ViewSection section, double blockSize) {
  if (section == ViewSection::FlipValue) return {-1, 0, 20, 10000};
  // BlockSize + 1 in double, then handed over in single precision like every coordinate.
  return {0, 0, static_cast<float>(blockSize + 1), 500};
}

std::vector<std::string> countLineItems(double shownCount) {
  return {numberPrintForm(shownCount), " Consecutive Values Shown"};
}

}  // namespace morv

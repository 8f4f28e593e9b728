#pragma once
// The distribution view's counting: every step draws one derived value (d1, d2 or d3), raises
// that value's count by one and puts a mark at (value, count), so that the marks of each value
// pile up into a column and the picture grows upwards as a histogram.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/whole_number.h"
#include "generator/chaos_generator.h"

namespace morv {

// The sections of the view by the key that chooses them: the first swap partner d1, the flip
// value d2 and the second swap partner d3.
enum class ViewSection { FirstPartner = 1, FlipValue = 2, SecondPartner = 3 };

// The logical window of a section's picture: left and right edges, bottom and top edges (y grows
// upwards), as the graphics screen takes them.
struct ViewWindow {
  float left = 0;
  float bottom = 0;
  float right = 0;
  float top = 0;
  bool operator==(const ViewWindow&) const = default;
};

// What one step draws: a point at (xa, ya), or in the flip value section a dash from (xa, ya) to
// (xb, yb). Coordinates are single precision, as the graphics screen takes them.
struct ViewMark {
  enum class Kind { Point, Dash };
  Kind kind = Kind::Point;
  float xa = 0;
  float ya = 0;
  float xb = 0;
  float yb = 0;
  bool operator==(const ViewMark&) const = default;
};

// The last value with a column (and a count) for a BlockSize: BlockSize rounded to a whole number,
// halves to even. Throws a "Subscript out of range" Failure when that is below 0 or above
// ValueCounts::kMaxLastValue.
int lastValueFor(double blockSize);

// The column of a value: the value rounded to a whole number, halves to even; nullopt when that
// lies outside 0 to lastValue, where a value has no column and no count.
inline std::optional<std::size_t> columnOf(double value, int lastValue) {
  const double index = roundHalfEven(value);
  if (!(index >= 0 && index <= lastValue)) return std::nullopt;
  return static_cast<std::size_t>(index);
}

// The value of the section that the step just taken gave.
inline double sectionValue(ViewSection section, const ChaosGenerator& stepped) {
  switch (section) {
    case ViewSection::FirstPartner: return stepped.d1();
    case ViewSection::FlipValue: return stepped.d2();
    case ViewSection::SecondPartner: return stepped.d3();
  }
  return stepped.d1();
}

// The counts of the values 0 to lastValue() of each of d1, d2 and d3: three lists of 16-bit
// counts, all 0 when made, kept across the section runs of one visit of the view.
class ValueCounts final {
 public:
  // A 16-bit integer indexes a list, so its last value is at most this.
  static constexpr int kMaxLastValue = 32767;
  // A count stops here: the lists hold 16-bit values, and every count from 10,000 up is drawn
  // above the top of every section's window anyway.
  static constexpr std::int16_t kMaxCount = 32767;

  // Lists for the values 0 to `blockSize` rounded to a whole number, halves to even. Throws a
  // "Subscript out of range" Failure when that is below 0 or above kMaxLastValue.
  explicit ValueCounts(double blockSize);

  int lastValue() const { return lastValue_; }

  // The count of a whole value in the section's list; 0 for a value outside 0 to lastValue().
  std::int16_t count(ViewSection section, int value) const;

  // Raises the count of `value` (rounded to a whole number, halves to even) in the section's
  // list and returns the new count, or nullopt when the value lies outside 0 to lastValue() and
  // so has no count: the fold's rounding errors give such values (d2 of -1 or less, a value
  // above BlockSize from a fold that reached M), and so does a BlockSize that is not whole
  // (16.4 has lists up to 16 but a d1 of up to 17). A count at kMaxCount stays there.
  std::optional<std::int16_t> raise(ViewSection section, double value) {
    const std::optional<std::size_t> column = columnOf(value, lastValue_);
    if (!column) return std::nullopt;
    std::int16_t& c = lists_[listOf(section)][*column];
    if (c < kMaxCount) ++c;
    return c;
  }

 private:
  static std::size_t listOf(ViewSection section) { return static_cast<std::size_t>(section) - 1; }

  int lastValue_ = 0;
  std::array<std::vector<std::int16_t>, 3> lists_;
};

// How tall each column of one section grows over a run, counted in 64 bits. The view's 16-bit
// counts stop at ValueCounts::kMaxCount, far above the top of its windows; a picture scaled to its
// tallest column needs their true heights.
class ColumnHeights final {
 public:
  // Throws as lastValueFor does.
  ColumnHeights(ViewSection section, double blockSize)
      : section_(section),
        lastValue_(lastValueFor(blockSize)),
        heights_(static_cast<std::size_t>(lastValue_) + 1, 0) {}

  // Counts the value the step just taken gave in its column; a value without a column (as
  // ValueCounts::raise tells) counts as outside.
  void raise(const ChaosGenerator& stepped) {
    const std::optional<std::size_t> column = columnOf(sectionValue(section_, stepped), lastValue_);
    if (column) {
      ++heights_[*column];
    } else {
      ++outside_;
    }
  }

  int lastValue() const { return lastValue_; }
  // The height of the column of a value from 0 to lastValue().
  std::uint64_t height(int value) const { return heights_.at(static_cast<std::size_t>(value)); }
  std::uint64_t tallest() const;
  // How many values had no column.
  std::uint64_t outside() const { return outside_; }

 private:
  ViewSection section_;
  int lastValue_;
  std::vector<std::uint64_t> heights_;
  std::uint64_t outside_ = 0;
};

// The window of a section: (0, 0)-(BlockSize + 1, 500) for the partners, so that the values 1 to
// BlockSize stand at x = 1 to BlockSize and a count of 500 reaches the top; (-1, 0)-(20, 10000)
// for the flip value, whose two columns stand near the left edge.
ViewWindow sectionWindow(ViewSection section, double blockSize);

// The mark of a value of the section whose count has reached `count`: a point at (value, count),
// or in the flip value section a short dash centred there.
inline ViewMark markOf(ViewSection section, double value, float count) {
  if (section != ViewSection::FlipValue) {
    const auto x = static_cast<float>(value);
    return ViewMark{ViewMark::Kind::Point, x, count, x, count};
  }
  return ViewMark{ViewMark::Kind::Dash, static_cast<float>(value - 0.25), count,
                  static_cast<float>(value + 0.25), count};
}

// One section run: the values drawn from the generator one step at a time, each counted in the
// visit's lists and turned into its mark. The loops take the steps (runSteps) and hand each
// stepped generator to markFor:
//
//   runSteps(generator, values, [&](const ChaosGenerator& stepped) {
//     if (const std::optional<ViewMark> mark = run.markFor(stepped)) draw(*mark);
//   });
class SectionRun final {
 public:
  // The counts must outlive the run.
  SectionRun(ViewSection section, ValueCounts& counts) : section_(section), counts_(counts) {}

  // The mark of the value the step just taken gave, or nullopt when the value has no count
  // (ValueCounts::raise); either way the value counts as shown. Takes no step.
  std::optional<ViewMark> markFor(const ChaosGenerator& stepped) {
    shownCount_ = shownCount_ + 1;
    const double v = sectionValue(section_, stepped);
    const std::optional<std::int16_t> c = counts_.raise(section_, v);
    if (!c) {
      ++valuesOutside_;
      return std::nullopt;
    }
    return markOf(section_, v, static_cast<float>(*c));
  }

  ViewSection section() const { return section_; }
  // The values drawn in this run; the count line shows it.
  double shownCount() const { return shownCount_; }
  // How many of them had no count and so no mark.
  std::uint64_t valuesOutside() const { return valuesOutside_; }

 private:
  ViewSection section_;
  ValueCounts& counts_;
  double shownCount_ = 0;
  std::uint64_t valuesOutside_ = 0;
};

// The items of the line shown when a run stops, in print order: the shown count in its print
// form (its text and a blank) and " Consecutive Values Shown". It stands on row 1 from column 25.
std::vector<std::string> countLineItems(double shownCount);
inline constexpr int kCountLineRow = 1;
inline constexpr int kCountLineColumn = 25;

}  // namespace morv

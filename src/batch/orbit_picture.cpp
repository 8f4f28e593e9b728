#include "batch/orbit_picture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "common/maths.h"
#include "display/bitmap_font.h"

namespace morv {

namespace {

constexpr std::uint8_t kWhite = 255;
constexpr std::uint8_t kBlack = 0;
constexpr int kTickLength = 4;
// The lightest shade of a pixel with a hit, so that one hit among millions still shows.
constexpr double kLeastInk = 48;

// The value with `decimals` decimals; one that takes more than its room (a scale of steps far
// below 1e-40) in its shortest digits instead.
std::string fixedText(double value, int decimals) {
  std::array<char, 64> text{};
  auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value,
                                    std::chars_format::fixed, decimals);
  if (error != std::errc()) end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return std::string(text.data(), end);
}

int textWidth(const std::string& text) { return static_cast<int>(text.size()) * kGlyphWidth; }

// Ticks `step` apart, their labels with `decimals` decimals.
std::vector<ScaleTick> ticksOf(double low, double high, double step, int decimals) {
  std::vector<ScaleTick> ticks;
  // A bound a rounding away from a multiple of the step is that multiple.
  const double first = std::ceil(low / step - 1e-9);
  const double last = std::floor(high / step + 1e-9);
  // Beyond 2^53 a step of k may be lost, and more than eleven ticks are never wanted.
  for (double k = first; k <= last && k + 1 != k && ticks.size() <= 11; ++k) {
    const double value = k * step;
    ticks.push_back({(value - low) / (high - low), fixedText(value + 0.0, decimals)});
  }
  return ticks;
}

// The shade of a pixel of `hits` (1 or more where there are any), where the darkest has `most`.
std::uint8_t shadeOf(double hits, double most) {
  if (hits == 0) return kWhite;
  if (hits >= most) return kBlack;
  const double ink =
      most <= 1 ? 255 : kLeastInk + (255 - kLeastInk) * maths::log(hits) / maths::log(most);
  return static_cast<std::uint8_t>(255 - maths::lround(ink));
}

// The count shaded black: that of the pixel with a hit darker than 99.5 % of the others, so that a
// few pixels where a column stands still (a fixed point takes all its steps) do not leave the
// rest pale. The ones above it are black too.
double darkestCount(const std::vector<double>& shown) {
  std::vector<double> hit;
  for (const double hits : shown) {
    if (hits > 0) hit.push_back(hits);
  }
  if (hit.empty()) return 0;
  const auto at = hit.begin() + static_cast<std::ptrdiff_t>((hit.size() - 1) * 995 / 1000);
  std::nth_element(hit.begin(), at, hit.end());
  return *at;
}

}  // namespace

std::vector<ScaleTick> scaleTicks(double low, double high, int length, bool across, bool whole) {
  std::vector<ScaleTick> best;
  // No range, no scale.
  if (!(low < high) || !std::isfinite(high - low)) return best;
  for (int wanted = 10; wanted >= 2; --wanted) {
    const double raw = (high - low) / wanted;
    const double power = maths::pow(10.0, std::floor(maths::log10(raw)));
    double step = power * 10;
    int decimals = std::max(0, -static_cast<int>(std::floor(maths::log10(power))) - 1);
    for (const double times : {1.0, 2.0, 5.0}) {
      if (power * times >= raw) {
        step = power * times;
        decimals = std::max(0, -static_cast<int>(std::floor(maths::log10(power))));
        break;
      }
    }
    if (whole) {
      step = std::max(1.0, std::round(step));
      decimals = 0;
    }
    std::vector<ScaleTick> ticks = ticksOf(low, high, step, decimals);
    if (ticks.size() < 2 && wanted > 2) continue;
    // Room for each label, and a blank of two glyphs between two.
    int widest = 0;
    for (const ScaleTick& tick : ticks) {
      widest = std::max(widest, across ? textWidth(tick.label) : kGlyphHeight);
    }
    const double apart = ticks.size() < 2 ? length : (ticks[1].at - ticks[0].at) * length;
    best = std::move(ticks);
    if (apart >= widest + 2 * kGlyphWidth) return best;
  }
  return best;
}

GreyPicture drawOrbitPicture(const OrbitDiagram& diagram, int rows, const OrbitAxes& axes) {
  const int columns = static_cast<int>(diagram.columns);
  GreyPicture picture(columns + kOrbitLeft + kOrbitRight, rows + kOrbitTop + kOrbitBottom, kWhite);
  const int left = kOrbitLeft;
  const int top = kOrbitTop;
  const int bottom = top + rows - 1;

  // The hits of each pixel row of each column, row 0 at the foot, and the bins each row adds (the
  // same in every column).
  const auto bins = static_cast<std::int64_t>(diagram.bins);
  const auto rowCount = static_cast<std::size_t>(rows);
  std::vector<double> shown(diagram.columns * rowCount, 0);
  std::vector<int> binsInRow(rowCount, 0);
  for (std::size_t column = 0; column < diagram.columns; ++column) {
    for (std::int64_t bin = 0; bin < bins; ++bin) {
      const std::int64_t low = bin * rows / bins;
      const std::int64_t high = std::max(low + 1, (bin + 1) * rows / bins);
      for (std::int64_t row = low; row < high; ++row) {
        shown[column * rowCount + static_cast<std::size_t>(row)] +=
            static_cast<double>(diagram.hitsAt(column, static_cast<std::size_t>(bin)));
        if (column == 0) ++binsInRow[static_cast<std::size_t>(row)];
      }
    }
  }
  // Where there are more bins than rows, not the same number in each, a row's hits are scaled to
  // those of the rows of the most bins: an even spread then shades every row alike, not in
  // stripes.
  const int fullest = *std::max_element(binsInRow.begin(), binsInRow.end());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    shown[i] *= static_cast<double>(fullest) / static_cast<double>(binsInRow[i % rowCount]);
  }
  const double most = darkestCount(shown);
  for (int column = 0; column < columns; ++column) {
    for (int row = 0; row < rows; ++row) {
      const double hits =
          shown[static_cast<std::size_t>(column) * rowCount + static_cast<std::size_t>(row)];
      picture.set(left + column, bottom - row, shadeOf(hits, most));
    }
  }

  // The frame, a pixel outside the diagram.
  picture.fill(left - 1, top - 1, columns + 2, 1, kBlack);
  picture.fill(left - 1, bottom + 1, columns + 2, 1, kBlack);
  picture.fill(left - 1, top - 1, 1, rows + 2, kBlack);
  picture.fill(left + columns, top - 1, 1, rows + 2, kBlack);

  // The key's scale under the frame, its name below the middle.
  const int below = bottom + 2;
  for (const ScaleTick& tick : scaleTicks(axes.keyFrom, axes.keyTo, columns, true, axes.keyWhole)) {
    const int x = left + static_cast<int>(maths::lround(tick.at * (columns - 1)));
    picture.fill(x, below, 1, kTickLength, kBlack);
    picture.drawText(x - textWidth(tick.label) / 2, below + kTickLength + 2, tick.label, kBlack);
  }
  picture.drawText(left + (columns - textWidth(axes.keyName)) / 2,
                   below + kTickLength + 4 + kGlyphHeight, axes.keyName, kBlack);

  // The value's scale left of the frame, its name above it.
  for (const ScaleTick& tick :
       scaleTicks(axes.valueLow, axes.valueHigh, rows, false, axes.valueWhole)) {
    const int y = bottom - static_cast<int>(maths::lround(tick.at * (rows - 1)));
    picture.fill(left - 1 - kTickLength, y, kTickLength, 1, kBlack);
    picture.drawText(left - 3 - kTickLength - textWidth(tick.label), y - kGlyphHeight / 2,
                     tick.label, kBlack);
  }
  picture.drawText(std::max(0, left - 3 - kTickLength - textWidth(axes.valueName)),
                   top - 10 - kGlyphHeight, axes.valueName, kBlack);
  picture.drawText(left, 4, axes.caption, kBlack);
  return picture;
}

}  // namespace morv

/*
 * Turns the text of a grid into lists of values, one list an axis, and builds the key set of an
 * index from them on demand, so the product is never stored. Parsing splits the text at commas,
 * checks each axis by itself, then checks it against the axes before it. Wrong text ends in a
 * UsageError, and the later lookups rely on that: they check neither key names nor empty lists
 * again. The share of one machine is parsed here too, under the same strictness.
 */
#include "batch/sweep_grid.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "batch/batch_arguments.h"
#include "common/maths.h"
#include "keys/key_draw.h"

namespace morv {

namespace {

// The key of `keys` that a grid's axis names, or nullptr.
double* keyOf(KeySet& keys, std::string_view key) {
  // The pointer returned points into `keys`, so it holds only as long as that object does.
  double KeySet::*const member = numberKeyNamed(key);
  return member != nullptr ? &(keys.*member) : nullptr;
}

[[noreturn]] void badAxis(std::string_view axis, const std::string& why) {
  throw UsageError{"the grid's '" + std::string(axis) + "' " + why +
                   "; an axis is KEY=FROM..TO:COUNT, KEY=FROM..TO:log:COUNT, "
                   "KEY=FROM..TO:primes:COUNT or KEY=VALUE"};
}

double numberIn(std::string_view axis, std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up, so "5x" fails, and from_chars also reads "inf" and "nan",
  // which the last test refuses.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    badAxis(axis, "has '" + std::string(text) + "' where a number belongs");
  }
  return value;
}

std::size_t countIn(std::string_view axis, std::string_view text) {
  std::size_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || count == 0) {
    badAxis(axis, "has the count '" + std::string(text) + "', not a whole number of 1 or more");
  }
  // Refused here, before the caller builds a list of that many values.
  if (count > kMostGridKeySets) {
    badAxis(axis, "has the count " + std::string(text) + ", more than the " +
                      std::to_string(kMostGridKeySets) + " key sets a grid may hold");
  }
  return count;
}

// The point `i` of `count` from `from` to `to`, evenly spaced; the ends exact.
double evenPoint(double from, double to, std::size_t i, std::size_t count) {
  // This also serves a count of 1, which would otherwise divide by zero below. From 0 to 1 with 5
  // points, point 1 is 0 + 1 * 1 / 4 = 0.25.
  if (i == 0) return from;
  if (i + 1 == count) return to;
  return from + (to - from) * static_cast<double>(i) / static_cast<double>(count - 1);
}

// The same in the logarithm.
double logPoint(double from, double to, std::size_t i, std::size_t count) {
  if (i == 0) return from;
  if (i + 1 == count) return to;
  // From 1 to 100 with 3 points, the middle one is 1 * 100^(1/2), about 10.
  return from * maths::pow(to / from, static_cast<double>(i) / static_cast<double>(count - 1));
}

// Whole numbers a prime axis may reach: every one a double holds exactly.
constexpr double kLargestWhole = 9007199254740992.0;  // 2^53

std::vector<double> primesOf(std::string_view axis, double from, double to, std::size_t count) {
  if (from < 2 || to > kLargestWhole || from > to) {
    badAxis(axis, "needs 2 <= FROM <= TO <= 2^53 for primes");
  }
  // The range check above comes first because it makes both casts to whole numbers fit.
  auto first = static_cast<std::uint64_t>(std::ceil(from));
  auto last = static_cast<std::uint64_t>(std::floor(to));
  while (first <= last && !isPrime(first)) ++first;
  while (last >= first && !isPrime(last)) --last;
  // With no prime in the range, as in 24 to 28, `first` has walked past `last`.
  if (first > last || (count > 1 && first == last)) {
    badAxis(axis, "holds fewer primes than the count");
  }
  std::vector<double> values;
  std::uint64_t previous = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double point = logPoint(static_cast<double>(first), static_cast<double>(last), i, count);
    // Starting after the previous prime keeps the values distinct where points lie close together.
    // For 2 to 100 with 3 values the ends become 2 and 97, the middle point is about 13.9, and the
    // search from 14 gives 17.
    std::uint64_t prime = std::max(static_cast<std::uint64_t>(std::ceil(point)), previous + 1);
    while (prime <= last && !isPrime(prime)) ++prime;
    if (prime > last) badAxis(axis, "holds fewer primes than the count");
    values.push_back(static_cast<double>(prime));
    previous = prime;
  }
  return values;
}

GridAxis parseAxis(std::string_view axis) {
  const std::size_t equals = axis.find('=');
  if (equals == std::string_view::npos) badAxis(axis, "has no '='");
  GridAxis parsed{.key = std::string(axis.substr(0, equals)), .values = {}};
  // Serves only to look the name up; keySet() later writes through keyOf() without a null check,
  // so an unknown name must stop here.
  KeySet probe;
  if (keyOf(probe, parsed.key) == nullptr) {
    badAxis(axis, "names no key of the generator (M, O, R, B, D, X, Y, Z, Begin)");
  }
  const std::string_view rest = axis.substr(equals + 1);
  const std::size_t dots = rest.find("..");
  if (dots == std::string_view::npos) {
    parsed.values.push_back(numberIn(axis, rest));
    return parsed;
  }
  const double from = numberIn(axis, rest.substr(0, dots));
  const std::string_view after = rest.substr(dots + 2);
  const std::size_t colon = after.find(':');
  if (colon == std::string_view::npos) badAxis(axis, "has no count");
  const double to = numberIn(axis, after.substr(0, colon));
  std::string_view spacing;
  std::string_view countText = after.substr(colon + 1);
  if (const std::size_t second = countText.find(':'); second != std::string_view::npos) {
    spacing = countText.substr(0, second);
    countText = countText.substr(second + 1);
  }
  const std::size_t count = countIn(axis, countText);
  if (spacing == "primes") {
    parsed.values = primesOf(axis, from, to, count);
    return parsed;
  }
  if (spacing == "log" && !(from > 0 && to > 0)) badAxis(axis, "needs FROM and TO above 0 for log");
  if (!spacing.empty() && spacing != "log") {
    badAxis(axis, "has the spacing '" + std::string(spacing) + "', not log or primes");
  }
  for (std::size_t i = 0; i < count; ++i) {
    parsed.values.push_back(spacing == "log" ? logPoint(from, to, i, count)
                                             : evenPoint(from, to, i, count));
  }
  return parsed;
}

}  // namespace

std::size_t SweepGrid::size() const {
  std::size_t size = 1;
  for (const GridAxis& axis : axes_) size *= axis.values.size();
  return size;
}

KeySet SweepGrid::keySet(const KeySet& base, std::size_t index) const {
  KeySet keys = base;
  // Reads the index as digits, the last axis being the fastest. With axes of 2 and 3 values, index
  // 4 gives 4 % 3 = 1 for the last, then 4 / 3 = 1 for the first: the second value of each.
  for (auto axis = axes_.rbegin(); axis != axes_.rend(); ++axis) {
    *keyOf(keys, axis->key) = axis->values[index % axis->values.size()];
    index /= axis->values.size();
  }
  return keys;
}

SweepGrid parseSweepGrid(std::string_view text) {
  std::vector<GridAxis> axes;
  std::size_t size = 1;
  while (true) {
    const std::size_t comma = text.find(',');
    // Without a comma this takes all the text that is left. An empty piece, as after a trailing
    // comma, fails for having no '='.
    GridAxis axis = parseAxis(text.substr(0, comma));
    for (const GridAxis& before : axes) {
      if (before.key == axis.key) throw UsageError{"the grid gives the key " + axis.key + " twice"};
    }
    // Dividing the limit avoids a product that could overflow: at 4,000 key sets so far, an axis
    // may have up to 2,500 values. `size` stays at 1 or more, as each axis has a value.
    if (axis.values.size() > kMostGridKeySets / size) {
      throw UsageError{"the grid holds more than " + std::to_string(kMostGridKeySets) +
                       " key sets"};
    }
    size *= axis.values.size();
    axes.push_back(std::move(axis));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return SweepGrid(std::move(axes));
}

SweepShard parseSweepShard(std::string_view text) {
  const auto bad = [&] {
    return UsageError{"the shard must be I/N with 1 <= I <= N, not '" + std::string(text) + "'"};
  };
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) throw bad();
  SweepShard shard;
  const auto whole = [&](std::string_view part, std::size_t& value) {
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || error != std::errc() || end != part.data() + part.size()) throw bad();
  };
  whole(text.substr(0, slash), shard.number);
  whole(text.substr(slash + 1), shard.count);
  // A count of 0 fails here as well, since any number from 1 up exceeds it; SweepShard::takes()
  // divides by the count.
  if (shard.number == 0 || shard.number > shard.count) throw bad();
  return shard;
}

}  // namespace morv

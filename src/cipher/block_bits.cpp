#include "cipher/block_bits.h"

#include <cstring>
#include <utility>

#include "common/failure.h"

namespace morv {

namespace {

[[noreturn]] void failSubscript() { throw Failure(FailureKind::SubscriptOutOfRange); }

// Four positions at a time: 32-bit lanes, which the baseline x86-64 instructions (and most other
// machines) work on four at once at any optimisation level.
using Four = std::uint32_t __attribute__((vector_size(16)));

Four loadFour(const std::uint32_t* at) {
  Four four;
  std::memcpy(&four, at, sizeof four);
  return four;
}

void storeFour(std::uint32_t* at, Four four) { std::memcpy(at, &four, sizeof four); }

// The digit weights of the first four positions of a value and of the last four: with 7 digits
// the two groups share the fourth position.
constexpr Four kTopWeights8 = {128, 64, 32, 16};
constexpr Four kTopWeights7 = {64, 32, 16, 8};
constexpr Four kBottomWeights = {8, 4, 2, 1};

// 1 in the lanes where `value` has the weight's bit, 0 elsewhere.
Four digitsOf(Four value, Four weights) { return static_cast<Four>(-((value & weights) != 0)); }

// The exchanges of a pass over positions 1 to n, rising or falling, each with its partner (all
// within 1 to n). The words are 32 bits wide because with bytes or 16-bit halves a load that
// meets the store of an exchange just before it took about twice as long on the machine measured.
void exchangeAll(std::uint32_t* cells, const std::int16_t* partners, int n, bool rising) {
  const auto exchange = [cells](int i, int p) {
    const std::uint32_t mine = cells[i];
    cells[i] = cells[p];
    cells[p] = mine;
  };
  if (rising) {
    for (int i = 1; i <= n; ++i) exchange(i, partners[i]);
  } else {
    for (int i = n; i >= 1; --i) exchange(i, partners[i]);
  }
}

using SignedFour = std::int32_t __attribute__((vector_size(16)));
using FourHalves = std::int16_t __attribute__((vector_size(8)));

// Four flip values from `at` on, widened to 32 bits.
SignedFour flipsOfFour(const std::int16_t* at) {
  FourHalves flips;
  std::memcpy(&flips, at, sizeof flips);
  return __builtin_convertvector(flips, SignedFour);
}

}  // namespace

BlockBits::BlockBits(int width, int count)
    : width_(width),
      count_(count),
      bitCount_(width * count),
      cells_(static_cast<std::size_t>(bitCount_) + 8, 0) {}

namespace {

// The digits of one value from `at` on; 8 or 7 of them.
template <int width>
void spellValue(std::uint32_t* at, unsigned value) {
  const Four spread = Four{} + value;
  if constexpr (width == 8) {
    storeFour(at, digitsOf(spread, kTopWeights8));
    storeFour(at + 4, digitsOf(spread, kBottomWeights));
  } else {
    storeFour(at, digitsOf(spread, kTopWeights7));
    storeFour(at + 3, digitsOf(spread, kBottomWeights));
  }
}

// The value the digits from `at` on spell. Each digit (0 or 1) negated is all ones or nothing,
// which keeps its weight or none; the position the two groups of 7 digits share gives the same
// weight twice.
template <int width>
unsigned readValue(const std::uint32_t* at) {
  const Four top = width == 8 ? kTopWeights8 : kTopWeights7;
  const Four weighed = (-loadFour(at) & top) | (-loadFour(at + width - 4) & kBottomWeights);
  return weighed[0] | weighed[1] | weighed[2] | weighed[3];
}

template <int width>
void spellAll(std::uint32_t* cells, std::string_view values) {
  for (std::size_t j = 0; j < values.size(); ++j) {
    spellValue<width>(cells + 1 + j * width, static_cast<unsigned char>(values[j]));
  }
}

template <int width>
void readAll(const std::uint32_t* cells, SecretText& values) {
  char* const bytes = values.data();
  for (std::size_t j = 0; j < values.size(); ++j) {
    bytes[j] = static_cast<char>(readValue<width>(cells + 1 + j * width));
  }
}

}  // namespace

void BlockBits::setValues(std::string_view values) {
  values = values.substr(0, static_cast<std::size_t>(count_));
  if (width_ == 8) {
    spellAll<8>(cells_.data(), values);
  } else {
    spellAll<7>(cells_.data(), values);
  }
}

void BlockBits::readValues(SecretText& values) const {
  values.resize(static_cast<std::size_t>(count_));
  if (width_ == 8) {
    readAll<8>(cells_.data(), values);
  } else {
    readAll<7>(cells_.data(), values);
  }
}

std::string BlockBits::text() const {
  std::string bits(static_cast<std::size_t>(bitCount_) + 1, ' ');
  for (int i = 1; i <= bitCount_; ++i) bits[i] = cells_[i] != 0 ? '1' : '0';
  return bits;
}

void BlockBits::setText(std::string_view bits) {
  for (int i = 1; i <= bitCount_; ++i) {
    cells_[i] = static_cast<std::size_t>(i) < bits.size() && bits[i] == '1' ? 1 : 0;
  }
}

void BlockBits::noteTable(const ScrambleTable& table) {
  if (table.lastPosition() < bitCount_) failSubscript();
  DrawnTable drawn{table.slot(1), table.slot(2), table.slot(3)};
  const auto positions = static_cast<unsigned>(bitCount_);
  for (int i = 1; i <= bitCount_; ++i) {
    if (static_cast<unsigned>(drawn.first[i] - 1) >= positions) drawn.firstOutside = 1;
    if (static_cast<unsigned>(drawn.second[i] - 1) >= positions) drawn.secondOutside = 1;
  }
  useTable(drawn);
}

void BlockBits::exchangeRising(int slot) {
  if ((slot == 1 ? table_.firstOutside : table_.secondOutside) != 0) failSubscript();
  exchangeAll(cells_.data(), slot == 1 ? table_.first : table_.second, bitCount_, true);
}

void BlockBits::exchangeFalling(int slot) {
  if ((slot == 1 ? table_.firstOutside : table_.secondOutside) != 0) failSubscript();
  exchangeAll(cells_.data(), slot == 1 ? table_.first : table_.second, bitCount_, false);
}

int BlockBits::alterBitValues() {
  // Flip values 0 and 1 exchange the bit or keep it, any other above 1 writes 0, and one below 0
  // acts by its lowest bit, as in bit_passes::alterBitValues. Four positions at a time while four
  // values are left, then one at a time: the values after the last position belong to another
  // block, or to none at all.
  std::uint32_t* const cells = cells_.data();
  const std::int16_t* const flipValues = table_.flip;
  const int n = bitCount_;  // a local: the stores to the cells could reach a member
  SignedFour aboveOne = {};
  int i = 1;
  for (; i + 3 <= n; i += 4) {
    const SignedFour flips = flipsOfFour(flipValues + i);
    const SignedFour above = flips > 1;  // all ones where the flip value writes 0
    const Four kept = __builtin_convertvector(~above, Four);
    storeFour(cells + i, (loadFour(cells + i) ^ __builtin_convertvector(flips & 1, Four)) & kept);
    aboveOne -= above;
  }
  int count = static_cast<int>(aboveOne[0] + aboveOne[1] + aboveOne[2] + aboveOne[3]);
  for (; i <= n; ++i) {
    const int flip = flipValues[i];
    if (flip > 1) {
      cells[i] = 0;
      ++count;
    } else {
      cells[i] ^= static_cast<std::uint32_t>(flip & 1);
    }
  }
  return count;
}

namespace {

// Where each position's bit comes from after a pass of exchanges over `partners`.
using Sources = std::vector<std::int16_t, WipingAllocator<std::int16_t>>;

void exchangeSources(Sources& from, const std::int16_t* partners, int n, bool rising) {
  for (int i = 0; i <= n; ++i) from[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
  const auto exchange = [&from](int i, int p) {
    std::swap(from[static_cast<std::size_t>(i)], from[static_cast<std::size_t>(p)]);
  };
  if (rising) {
    for (int i = 1; i <= n; ++i) exchange(i, partners[i]);
  } else {
    for (int i = n; i >= 1; --i) exchange(i, partners[i]);
  }
}

}  // namespace

int composePasses(const DrawnTable& table, int bitCount, bool enciphering, std::int16_t* source,
                  std::uint8_t* alteration) {
  const auto size = static_cast<std::size_t>(bitCount) + 1;
  // Wiped when given back, as the table's own slots are: they tell the key stream.
  Sources before(size);
  Sources after(size);
  // A pass of exchanges leaves at j the bit that was at from[j]; two of them with the alteration
  // between leave at j the bit first at before[after[j]], altered by the flip value there was
  // at after[j] when the alteration ran.
  exchangeSources(before, enciphering ? table.first : table.second, bitCount, enciphering);
  exchangeSources(after, enciphering ? table.second : table.first, bitCount, enciphering);
  int aboveOne = 0;
  for (int i = 1; i <= bitCount; ++i) aboveOne += table.flip[i] > 1 ? 1 : 0;
  for (std::size_t j = 1; j < size; ++j) {
    const std::int16_t at = after[j];
    const int flip = table.flip[at];
    source[j] = before[static_cast<std::size_t>(at)];
    // Above 1 writes 0; 0, 1 and any below 0 exchange the bit by their lowest bit.
    alteration[j] = static_cast<std::uint8_t>(flip > 1 ? 0 : 2 | (flip & 1));
  }
  return aboveOne;
}

int BlockBits::applyComposed() {
  if (composedCells_.size() != cells_.size()) composedCells_.assign(cells_.size(), 0);
  const std::uint32_t* const from = cells_.data();
  std::uint32_t* const to = composedCells_.data();
  const std::int16_t* const source = table_.source;
  const std::uint8_t* const alteration = table_.alteration;
  const int n = bitCount_;
  for (int j = 1; j <= n; ++j) {
    const std::uint32_t change = alteration[j];
    to[j] = (from[source[j]] ^ (change & 1)) & (change >> 1);
  }
  // The positions after the last stay 0 in both, as the digits' reading wants them.
  cells_.swap(composedCells_);
  return table_.aboveOne;
}

}  // namespace morv

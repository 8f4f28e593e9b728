#include "cipher/draw_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cipher/block_engine.h"
#include "cipher_rig.h"

namespace morv {
namespace {

using test::cipherKeys;
using test::CipherRig;

// What one draw is, spelled out from the generator's values after its step: the integer the
// format holds, or the bits of the double.
using Reference = std::function<std::uint64_t(const ChaosGenerator&)>;

std::uint64_t cappedWhole(double value, double largest) {
  return static_cast<std::uint64_t>(std::clamp(value, 0.0, largest));
}

Reference fraction(double (ChaosGenerator::*value)() const, int places) {
  return [value, places](const ChaosGenerator& g) {
    const double scaled = std::floor((g.*value)() / g.M() * std::ldexp(1.0, places));
    return cappedWhole(scaled, std::ldexp(1.0, places) - 1);
  };
}

Reference rawDouble(double (ChaosGenerator::*value)() const) {
  return [value](const ChaosGenerator& g) { return std::bit_cast<std::uint64_t>((g.*value)()); };
}

Reference raised(double (ChaosGenerator::*value)() const, double bound, double largest) {
  return [value, bound, largest](const ChaosGenerator& g) {
    const double v = std::max((g.*value)(), bound);
    return largest == 0 ? std::bit_cast<std::uint64_t>(v) : cappedWhole(v, largest);
  };
}

struct Case {
  DrawSource source;
  DrawFormat format;
  int bytes;  // a value's; 0 for the bits
  Reference reference;
};

const Case kCases[] = {
    {DrawSource::X, DrawFormat::U8, 1, fraction(&ChaosGenerator::X, 8)},
    {DrawSource::X, DrawFormat::U32le, 4, fraction(&ChaosGenerator::X, 32)},
    {DrawSource::X, DrawFormat::F64le, 8, rawDouble(&ChaosGenerator::X)},
    {DrawSource::Y, DrawFormat::U32le, 4, fraction(&ChaosGenerator::Y, 32)},
    {DrawSource::Y, DrawFormat::F64le, 8, rawDouble(&ChaosGenerator::Y)},
    {DrawSource::Z, DrawFormat::U8, 1, fraction(&ChaosGenerator::Z, 8)},
    {DrawSource::Z, DrawFormat::U32le, 4, fraction(&ChaosGenerator::Z, 32)},
    {DrawSource::Z, DrawFormat::F64le, 8, rawDouble(&ChaosGenerator::Z)},
    {DrawSource::D1, DrawFormat::U8, 1, raised(&ChaosGenerator::d1, 1, 255)},
    {DrawSource::D1, DrawFormat::U32le, 4, raised(&ChaosGenerator::d1, 1, 4294967295.0)},
    {DrawSource::D1, DrawFormat::F64le, 8, raised(&ChaosGenerator::d1, 1, 0)},
    {DrawSource::D2, DrawFormat::U8, 1, raised(&ChaosGenerator::d2, 0, 255)},
    {DrawSource::D2, DrawFormat::U32le, 4, raised(&ChaosGenerator::d2, 0, 4294967295.0)},
    {DrawSource::D2, DrawFormat::F64le, 8, raised(&ChaosGenerator::d2, 0, 0)},
    {DrawSource::D3, DrawFormat::U8, 1, raised(&ChaosGenerator::d3, 1, 255)},
    {DrawSource::D3, DrawFormat::U32le, 4, raised(&ChaosGenerator::d3, 1, 4294967295.0)},
    {DrawSource::D3, DrawFormat::F64le, 8, raised(&ChaosGenerator::d3, 1, 0)},
    {DrawSource::Bits, DrawFormat::U8, 0,
     [](const ChaosGenerator& g) -> std::uint64_t { return std::max(g.d2(), 0.0) == 1 ? 1 : 0; }},
};

// The bytes of `draws` values by the reference, from a generator stepped one step at a time
// (the division's fold, whatever path the encoder runs on).
std::string referenceBytes(const Case& c, ChaosGenerator generator, std::uint64_t draws) {
  std::string bytes;
  unsigned char bitByte = 0;
  for (std::uint64_t n = 0; n < draws; ++n) {
    generator.step();
    const std::uint64_t value = c.reference(generator);
    if (c.bytes == 0) {
      bitByte = static_cast<unsigned char>(bitByte | value << (7 - n % 8));
      if (n % 8 == 7 || n + 1 == draws) {
        bytes += static_cast<char>(bitByte);
        bitByte = 0;
      }
      continue;
    }
    for (int i = 0; i < c.bytes; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xff);
  }
  return bytes;
}

// Every pair over two chunks (a whole one, then a short one ending in part of a byte of bits),
// under the suggested keys and under keys whose fold gives values below 0 and at M or above:
// those come out at the ends of the range, and d1, d2 and d3 raised as the engines raise them.
TEST(DrawStream, EveryPairGivesTheGeneratorsValuesInItsEncoding) {
  const std::uint64_t rest = 61;
  for (const KeySet& keys : {test::suggestedKeys(), test::negativeStreamKeys()}) {
    CipherRig rig(keys);
    for (const Case& c : kCases) {
      SCOPED_TRACE(::testing::Message() << "source " << static_cast<int>(c.source) << " format "
                                        << static_cast<int>(c.format) << " M " << keys.M);
      ChaosGenerator generator = rig.generator;
      DrawEncoder encoder(c.source, c.format);
      std::string drawn(encoder.encode(generator, DrawEncoder::kChunkDraws));
      drawn += encoder.encode(generator, rest);
      const std::uint64_t draws = DrawEncoder::kChunkDraws + rest;
      EXPECT_EQ(drawn.size(), drawBytes(c.source, c.format, draws));
      EXPECT_TRUE(drawn == referenceBytes(c, rig.generator, draws));
    }
  }
}

// The keys of the range test do reach both ends: the first value below 0 and the first at M or
// above, within the steps taken.
TEST(DrawStream, TheRangeTestMeetsValuesBeyondBothEnds) {
  CipherRig rig(test::negativeStreamKeys());
  bool below = false;
  bool above = false;
  for (std::uint64_t n = 0; n < DrawEncoder::kChunkDraws + 61; ++n) {
    rig.generator.step();
    for (const double v : {rig.generator.X(), rig.generator.Y(), rig.generator.Z()}) {
      below = below || v < 0;
      above = above || v >= rig.generator.M();
    }
  }
  EXPECT_TRUE(below);
  EXPECT_TRUE(above);
}

// The partners, the flip values and the bits are the scramble table the engine draws for its
// first block, position by position, for 8 and 7 bits.
TEST(DrawStream, DerivedValuesAreTheFirstBlocksScrambleTable) {
  for (const bool eightBits : {true, false}) {
    CipherRig rig(cipherKeys(17, false, eightBits));
    const ChaosGenerator warmedUp = rig.generator;
    BlockEngine engine(rig.keys, rig.table);
    StringSink sink;
    EncryptedFileWriter writer(sink, rig.keys);
    NullCipherObserver quiet;
    engine.encipher(std::string(17, 'a'), rig.generator, writer, quiet);
    const auto bitCount = static_cast<std::uint64_t>(engine.bitCount());
    for (int slot = 1; slot <= 3; ++slot) {
      const DrawSource source = slot == 1   ? DrawSource::D1
                                : slot == 2 ? DrawSource::D2
                                            : DrawSource::D3;
      ChaosGenerator generator = warmedUp;
      DrawEncoder encoder(source, DrawFormat::U8);
      const std::string_view drawn = encoder.encode(generator, bitCount);
      ASSERT_EQ(drawn.size(), bitCount);
      for (std::uint64_t i = 1; i <= bitCount; ++i) {
        EXPECT_EQ(static_cast<unsigned char>(drawn[i - 1]), rig.table[static_cast<int>(i)][slot])
            << "slot " << slot << " position " << i;
      }
    }
    ChaosGenerator generator = warmedUp;
    DrawEncoder encoder(DrawSource::Bits, DrawFormat::U8);
    const std::string_view bits = encoder.encode(generator, bitCount);
    for (std::uint64_t i = 1; i <= bitCount; ++i) {
      const int bit = static_cast<unsigned char>(bits[(i - 1) / 8]) >> (7 - (i - 1) % 8) & 1;
      EXPECT_EQ(bit, rig.table[static_cast<int>(i)][2] == 1 ? 1 : 0) << "position " << i;
    }
  }
}

// Known values of the suggested keys, to the byte: the first X as a double, as a 32-bit fraction
// (533306, and 533306 / 1000003 x 2^32 = 2290524957.19...), and the first 16 flips packed.
TEST(DrawStream, TheFirstValuesOfTheSuggestedKeys) {
  CipherRig rig(test::suggestedKeys());
  ChaosGenerator generator = rig.generator;
  DrawEncoder asDouble(DrawSource::X, DrawFormat::F64le);
  EXPECT_EQ(asDouble.encode(generator, 1), std::string("\0\0\0\0\x74\x46\x20\x41", 8));
  generator = rig.generator;
  DrawEncoder asWord(DrawSource::X, DrawFormat::U32le);
  EXPECT_EQ(asWord.encode(generator, 1), "\x1d\xa3\x86\x88");
  generator = rig.generator;
  DrawEncoder bits(DrawSource::Bits, DrawFormat::U8);
  EXPECT_EQ(bits.encode(generator, 16), "\x84\x7b");
}

TEST(DrawStream, FormatsAndKeysThatDoNotFit) {
  EXPECT_FALSE(drawFormatFits(DrawSource::Bits, DrawFormat::U32le));
  EXPECT_FALSE(drawFormatFits(DrawSource::Bits, DrawFormat::F64le));
  EXPECT_THROW(DrawEncoder(DrawSource::Bits, DrawFormat::F64le), std::invalid_argument);
  const struct {
    DrawSource source;
    DrawFormat format;
    double blockSize;
    bool fits;
  } cases[] = {
      {DrawSource::D1, DrawFormat::U8, 255, true},
      {DrawSource::D3, DrawFormat::U8, 256, false},
      {DrawSource::D1, DrawFormat::U8, 1000, false},
      {DrawSource::D1, DrawFormat::U32le, 1000, true},
      {DrawSource::D3, DrawFormat::F64le, 1000, true},
      {DrawSource::D2, DrawFormat::U8, 1000, true},
      {DrawSource::X, DrawFormat::U8, 1000, true},
  };
  for (const auto& c : cases) {
    KeySet keys = test::suggestedKeys();
    keys.BlockSize = c.blockSize;
    EXPECT_EQ(!drawKeysProblem(c.source, c.format, keys).has_value(), c.fits) << c.blockSize;
  }
  EXPECT_EQ(defaultDrawFormat(DrawSource::D2), DrawFormat::U8);
  EXPECT_EQ(defaultDrawFormat(DrawSource::X), DrawFormat::U32le);
}

}  // namespace
}  // namespace morv

#include "cipher/draw_stream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

#include "cipher/cipher_draws.h"

namespace morv {

namespace {

constexpr double kLargestU8 = 255;
constexpr double kLargestU32 = 4294967295.0;

template <DrawSource kSource>
[[gnu::always_inline]] inline double valueOf(const ChaosGenerator& stepped) {
  if constexpr (kSource == DrawSource::X) return stepped.X();
  if constexpr (kSource == DrawSource::Y) return stepped.Y();
  if constexpr (kSource == DrawSource::Z) return stepped.Z();
  if constexpr (kSource == DrawSource::D1) return cipherDraws(stepped).first;
  if constexpr (kSource == DrawSource::D2) return cipherDraws(stepped).flip;
  if constexpr (kSource == DrawSource::D3) return cipherDraws(stepped).second;
  if constexpr (kSource == DrawSource::Bits) return cipherDraws(stepped).flip;
}

constexpr bool isFolded(DrawSource source) {
  return source == DrawSource::X || source == DrawSource::Y || source == DrawSource::Z;
}

// A whole number from 0 to `largest`: the value capped at both ends (a value within them is whole
// already: a fraction's floor or a derived value).
[[gnu::always_inline]] inline std::uint64_t capped(double value, double largest) {
  // Through a signed conversion, one instruction where the unsigned one is a branch and two.
  return static_cast<std::uint64_t>(
      static_cast<std::int64_t>(std::min(std::max(value, 0.0), largest)));
}

// The integer of a u8 or u32le draw.
template <DrawSource kSource, DrawFormat kFormat>
[[gnu::always_inline]] inline std::uint64_t integerOf(const ChaosGenerator& stepped) {
  constexpr double largest = kFormat == DrawFormat::U8 ? kLargestU8 : kLargestU32;
  const double value = valueOf<kSource>(stepped);
  if constexpr (isFolded(kSource)) {
    // The product with a power of two is exact.
    constexpr double scale = kFormat == DrawFormat::U8 ? 0x1p8 : 0x1p32;
    return capped(std::floor((value / stepped.M()) * scale), largest);
  } else {
    return capped(value, largest);
  }
}

// Puts the bits of the j-th draw of a word (already in place) into it. The first draw of a word
// stores without a load: a load of what the word held before, bytes that the writer was just
// copying out on another core, cost the formats of several draws a word about a fifth of their
// speed through a pipe; the later ones load what the step before stored.
[[gnu::always_inline]] inline void put(std::uint64_t& word, std::uint64_t j, std::uint64_t bits) {
  if (j == 0) {
    word = bits;
  } else {
    word |= bits;
  }
}

// Writes the draws into 64-bit words, each word's bytes from its least significant up (the order
// little-endian memory has, which encode then keeps on every machine). Every store is of a whole
// 64-bit word: a store of bytes could alias the generator's state, which the step loop then would
// have to keep in memory. A word is started afresh by its first draw (put), so nothing needs
// clearing.
template <DrawSource kSource, DrawFormat kFormat>
void fill(ChaosGenerator& generator, std::uint64_t draws, std::uint64_t* words) {
  runSteps(generator, draws, [words](const ChaosGenerator& stepped, std::uint64_t step) {
    const std::uint64_t n = step - 1;
    if constexpr (kSource == DrawSource::Bits) {
      const std::uint64_t bit = valueOf<kSource>(stepped) == 1 ? 1 : 0;
      const std::uint64_t j = n & 63;
      put(words[n >> 6], j, bit << (8 * (j >> 3) + 7 - (j & 7)));
    } else if constexpr (kFormat == DrawFormat::F64le) {
      words[n] = std::bit_cast<std::uint64_t>(valueOf<kSource>(stepped));
    } else {
      constexpr unsigned perWordLog2 = kFormat == DrawFormat::U8 ? 3 : 1;
      constexpr unsigned width = kFormat == DrawFormat::U8 ? 8 : 32;
      const std::uint64_t j = n & ((1u << perWordLog2) - 1);
      put(words[n >> perWordLog2], j, integerOf<kSource, kFormat>(stepped) << (width * j));
    }
  });
}

template <DrawSource kSource>
void fillSource(DrawFormat format, ChaosGenerator& generator, std::uint64_t draws,
                std::uint64_t* words) {
  if constexpr (kSource == DrawSource::Bits) {
    fill<kSource, DrawFormat::U8>(generator, draws, words);
  } else {
    switch (format) {
      case DrawFormat::U8: return fill<kSource, DrawFormat::U8>(generator, draws, words);
      case DrawFormat::U32le: return fill<kSource, DrawFormat::U32le>(generator, draws, words);
      case DrawFormat::F64le: return fill<kSource, DrawFormat::F64le>(generator, draws, words);
    }
  }
}

}  // namespace

DrawFormat defaultDrawFormat(DrawSource source) {
  return source == DrawSource::D2 || source == DrawSource::Bits ? DrawFormat::U8
                                                                : DrawFormat::U32le;
}

bool drawFormatFits(DrawSource source, DrawFormat format) {
  return source != DrawSource::Bits || format == DrawFormat::U8;
}

std::optional<std::string> drawKeysProblem(DrawSource source, DrawFormat format,
                                           const KeySet& keys) {
  const bool partner = source == DrawSource::D1 || source == DrawSource::D3;
  if (partner && format == DrawFormat::U8 && std::ceil(keys.BlockSize) > kLargestU8) {
    return "the block size is above 255, the largest value of u8";
  }
  return std::nullopt;
}

std::uint64_t drawBytes(DrawSource source, DrawFormat format, std::uint64_t draws) {
  if (source == DrawSource::Bits) return draws / 8 + (draws % 8 != 0 ? 1 : 0);
  switch (format) {
    case DrawFormat::U8: return draws;
    case DrawFormat::U32le: return draws * 4;
    case DrawFormat::F64le: return draws * 8;
  }
  return 0;
}

DrawEncoder::DrawEncoder(DrawSource source, DrawFormat format)
    : source_(source), format_(format), words_(kChunkDraws) {
  if (!drawFormatFits(source, format)) {
    throw std::invalid_argument("the bits are written in u8 only");
  }
}

std::string_view DrawEncoder::encode(ChaosGenerator& generator, std::uint64_t draws) {
  draws = std::min(draws, kChunkDraws);
  std::uint64_t* const words = words_.data();
  switch (source_) {
    case DrawSource::X: fillSource<DrawSource::X>(format_, generator, draws, words); break;
    case DrawSource::Y: fillSource<DrawSource::Y>(format_, generator, draws, words); break;
    case DrawSource::Z: fillSource<DrawSource::Z>(format_, generator, draws, words); break;
    case DrawSource::D1: fillSource<DrawSource::D1>(format_, generator, draws, words); break;
    case DrawSource::D2: fillSource<DrawSource::D2>(format_, generator, draws, words); break;
    case DrawSource::D3: fillSource<DrawSource::D3>(format_, generator, draws, words); break;
    case DrawSource::Bits: fillSource<DrawSource::Bits>(format_, generator, draws, words); break;
  }
  const std::uint64_t bytes = drawBytes(source_, format_, draws);
  if constexpr (std::endian::native == std::endian::big) {
    for (std::uint64_t i = 0; i < (bytes + 7) / 8; ++i) words[i] = __builtin_bswap64(words[i]);
  }
  return {reinterpret_cast<const char*>(words), static_cast<std::size_t>(bytes)};
}

}  // namespace morv

#pragma once
// The generator's values as a stream of bytes, for the programs that test random numbers
// (dieharder, PractRand, TestU01): one value a step, from the state a caller hands over, in one
// of three encodings. Nothing here touches a file; the batch tool's draws writes the bytes.
//
// The sources, each read after the step that makes it:
// - X, Y, Z: the folded values, whole numbers normally from 0 to M - 1;
// - d1, d2, d3: the first swap partner, the flip value and the second swap partner as the block
//   engines take them (cipherDraws: raised to 1, 0 and 1, never capped);
// - bits: the flips the engines draw, one bit a step, 1 where the flip value is 1 (the position
//   is flipped) and 0 where it is 0 (kept) or 2 or more (written 0, which only a fold of Y to M
//   or more gives).
//
// The encodings:
// - f64le: the value as the generator holds it, an IEEE double, 8 bytes, least significant first;
// - u32le and u8: for X, Y and Z the fraction V / M that the number stream file shows, to 32 or 8
//   binary places, floor((V / M) x 2^32) or floor((V / M) x 2^8), so that the words spread over
//   their whole range whatever M is; for d1, d2 and d3 the whole value itself. 4 bytes, least
//   significant first, or 1. A value beyond the range (only the fold's rounding gives one: V below
//   0 or at M or above, a partner above 255 with a block size of 255) is written as the nearest
//   end of it, 0 or the largest;
// - bits are packed 8 to a byte (u8 only), the first step's in the byte's most significant bit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/secret_text.h"
#include "generator/chaos_generator.h"
#include "keys/key_set.h"

namespace morv {

enum class DrawSource { X, Y, Z, D1, D2, D3, Bits };
enum class DrawFormat { U8, U32le, F64le };

// The encoding a source takes when none is asked for: u32le for X, Y, Z, d1 and d3 (words for
// the batteries, and room for any block size), u8 for d2 and the bits.
DrawFormat defaultDrawFormat(DrawSource source);

// Whether the source can be written in the format: every pair but the bits in u32le or f64le.
bool drawFormatFits(DrawSource source, DrawFormat format);

// Why the values of these keys do not fit the format, or nothing: d1 and d3 reach the block size
// (rounded up), which u8 holds only up to 255 ("the block size is above 255, the largest value of
// u8"). The rare value beyond it that the fold's rounding gives is capped as told above.
std::optional<std::string> drawKeysProblem(DrawSource source, DrawFormat format,
                                           const KeySet& keys);

// The number of bytes that `draws` values take: 1, 4 or 8 each, or for the bits one byte for
// every 8 and one more for a rest (its unused low bits 0).
std::uint64_t drawBytes(DrawSource source, DrawFormat format, std::uint64_t draws);

// Encodes the values of the steps it takes, a chunk at a time, into a buffer it keeps.
class DrawEncoder final {
 public:
  // The most draws one call of encode takes: a multiple of 64, so that every chunk but the last
  // ends on a whole byte of bits and a whole word.
  static constexpr std::uint64_t kChunkDraws = std::uint64_t{1} << 16;

  // Throws std::invalid_argument for a pair drawFormatFits refuses.
  DrawEncoder(DrawSource source, DrawFormat format);
  DrawEncoder(const DrawEncoder&) = delete;
  DrawEncoder& operator=(const DrawEncoder&) = delete;

  // Takes `draws` steps (at most kChunkDraws; more are cut to it) of `generator` on the step path
  // of this run, and returns the drawBytes of their values, good until the next call. Throws what
  // a step throws; the generator is then left as that step left it, and the chunk is lost.
  std::string_view encode(ChaosGenerator& generator, std::uint64_t draws);

 private:
  DrawSource source_;
  DrawFormat format_;
  // The draws are the cipher's own numbers under these keys: wiped when the room is given back.
  std::vector<std::uint64_t, WipingAllocator<std::uint64_t>> words_;
};

}  // namespace morv

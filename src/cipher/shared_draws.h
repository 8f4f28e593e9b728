#pragma once
// The steps that every file of a many-file run draws, drawn once for the run. Each file starts
// from the same warmed-up state and the generator never depends on the text, so the tables of a
// file's blocks and its tail fill are a prefix of one sequence: block k's table is made of steps
// (k - 1) x N + 1 to k x N (N the bits of a block), and the fill after B blocks of the F steps
// after B x N, each drawn as the one-file form draws it. What the passes and the writer read is
// kept (the three slots of each step, the passes of the run's direction composed into one sweep,
// and the fill values after each count of blocks), and every thread reads it at once; the files
// then do only that sweep, the writer and their input and output.
//
// Memory: at most `mostBytes` in all (kMostBytes, 2 MiB, in the batch tool). A block takes 9 bytes
// a step (6 for its slots, 3 for the composed passes), 16 for its flags and, for encryption in
// printable form, 33 for the fill after it: with 8 bits some 1,200 bytes a block of 16 bytes, and
// 2 MiB holds 220,000 steps of them. Every encryption and every printable decryption fit, whatever
// the block size; only the blocks that the longest file so far needed are drawn and touched. A file
// that needs more, or one whose steps meet a failure of the generator on the way, draws its own
// steps as the one-file form does, and says nothing of it.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "cipher/block_bits.h"
#include "generator/chaos_generator.h"
#include "keys/key_set.h"

namespace morv {

class SharedDraws final {
 public:
  static constexpr std::size_t kMostBytes = std::size_t{2} << 20;

  // For the files of these keys, which cipherBlockSize must accept, from `warmed`, the generator
  // after the warm-up. `fills`: the files are encryptions, and keep their fill values too (only in
  // printable form); else decryptions. Nothing is drawn yet.
  SharedDraws(const KeySet& keys, const ChaosGenerator& warmed, bool fills,
              std::size_t mostBytes = kMostBytes);
  SharedDraws(const SharedDraws&) = delete;
  SharedDraws& operator=(const SharedDraws&) = delete;
  ~SharedDraws();

  // Whether the tables of blocks 1 to `blocks` (and, with `withFill`, the fill after them) are
  // there to read, after drawing what is missing; false when they would take more than the room,
  // or when a step on the way failed. Safe from many threads at once: a thread that finds steps
  // missing draws them while the others that need them wait.
  bool reach(int blocks, bool withFill);

  // Block k's table, k from 1 to a count reach() gave true for.
  DrawnTable table(int block) const {
    const Flags& flags = flags_[block - 1];
    const std::size_t start = static_cast<std::size_t>(block - 1) * bitCount_;
    DrawnTable drawn{&first_[start], &flip_[start], &second_[start], flags.firstOutside,
                     flags.secondOutside};
    if (flags.composed) {
      drawn.source = &source_[start];
      drawn.alteration = &alteration_[start];
      drawn.aboveOne = flags.aboveOne;
    }
    return drawn;
  }

  // The fill values after `blocks` blocks, a count reach() with withFill gave true for.
  std::span<const std::uint8_t> fillAfter(int blocks) const {
    const Fill& fill = fills_[blocks];
    return {fill.values.data(), fill.count};
  }

 private:
  // Without initializers: the room is made without being written (see first_).
  struct Flags {
    int firstOutside;
    int secondOutside;
    int aboveOne;
    bool composed;  // false when a partner lies outside: the passes fail as they would alone
  };
  struct Fill {
    std::array<std::uint8_t, 31> values;
    std::uint8_t count;
    bool drawn;  // false when a step or a value of the fill failed
  };

  // Draws block drawn_ + 1 and the fill after it; false when a step fails.
  bool drawNextBlock();

  std::size_t bitCount_;
  std::uint64_t blockSize_;
  bool eightBits_;
  bool enciphering_;
  bool fillsWanted_;
  int mostBlocks_;
  // Each slot of steps 1 to mostBlocks_ x bitCount_, from index 1 (0 is never read); made without
  // being written, so that the pages nobody draws are never touched.
  std::unique_ptr<std::int16_t[]> first_;
  std::unique_ptr<std::int16_t[]> flip_;
  std::unique_ptr<std::int16_t[]> second_;
  std::unique_ptr<std::int16_t[]> source_;  // of the composed passes, as the slots are kept
  std::unique_ptr<std::uint8_t[]> alteration_;
  std::unique_ptr<Flags[]> flags_;
  std::unique_ptr<Fill[]> fills_;  // after 0 to mostBlocks_ blocks, when wanted

  std::mutex drawing_;
  ChaosGenerator generator_;  // after the steps drawn; under drawing_
  bool failed_ = false;       // under drawing_
  // The blocks whose slots, flags and fill stand ready: set, under drawing_, after they are
  // written, and read without the lock by the threads that only read.
  std::atomic<int> drawn_{0};
};

}  // namespace morv

#include "cipher/shared_draws.h"

#include "cipher/block_engine.h"
#include "cipher/cipher_block_size.h"
#include "cipher/encrypted_file.h"
#include "common/failure.h"
#include "common/wipe.h"

namespace morv {

namespace {

// The three slots of a step, and its place in the composed passes.
constexpr std::size_t kStepBytes = 4 * sizeof(std::int16_t) + sizeof(std::uint8_t);

// What a block takes: its steps' slots, its flags and the fill after it when fills are kept.
std::size_t blockBytes(std::size_t bitCount, std::size_t fillBytes) {
  return bitCount * kStepBytes + 4 * sizeof(int) + fillBytes;
}

std::unique_ptr<std::int16_t[]> slotRoom(std::size_t steps) {
  return std::unique_ptr<std::int16_t[]>(new std::int16_t[steps + 1]);
}

}  // namespace

SharedDraws::SharedDraws(const KeySet& keys, const ChaosGenerator& warmed, bool fills,
                         std::size_t mostBytes)
    : bitCount_(static_cast<std::size_t>(cipherBlockSize(keys)) * (keys.eightBits() ? 8 : 7)),
      blockSize_(static_cast<std::uint64_t>(cipherBlockSize(keys))),
      eightBits_(keys.eightBits()),
      enciphering_(fills),
      fillsWanted_(fills && keys.printable()),
      mostBlocks_(
          static_cast<int>(mostBytes / blockBytes(bitCount_, fillsWanted_ ? sizeof(Fill) : 0))),
      first_(slotRoom(static_cast<std::size_t>(mostBlocks_) * bitCount_)),
      flip_(slotRoom(static_cast<std::size_t>(mostBlocks_) * bitCount_)),
      second_(slotRoom(static_cast<std::size_t>(mostBlocks_) * bitCount_)),
      source_(slotRoom(static_cast<std::size_t>(mostBlocks_) * bitCount_)),
      alteration_(new std::uint8_t[static_cast<std::size_t>(mostBlocks_) * bitCount_ + 1]),
      flags_(new Flags[static_cast<std::size_t>(mostBlocks_) + 1]),
      fills_(fillsWanted_ ? new Fill[static_cast<std::size_t>(mostBlocks_) + 1] : nullptr),
      generator_(warmed) {
  // No blocks take no fill.
  if (fillsWanted_) {
    fills_[0].count = 0;
    fills_[0].drawn = true;
  }
}

SharedDraws::~SharedDraws() {
  // The slots and the fill are the generator's stream under the keys.
  const auto drawn = static_cast<std::size_t>(drawn_.load());
  for (std::int16_t* slot : {first_.get(), flip_.get(), second_.get(), source_.get()}) {
    wipeBytes(slot, (drawn * bitCount_ + 1) * sizeof(std::int16_t));
  }
  wipeBytes(alteration_.get(), drawn * bitCount_ + 1);
  if (fillsWanted_) wipeBytes(fills_.get(), (drawn + 1) * sizeof(Fill));
  wipeBytes(&generator_, sizeof generator_);
}

bool SharedDraws::reach(int blocks, bool withFill) {
  if (blocks > mostBlocks_ || (withFill && !fillsWanted_ && blocks > 0)) return false;
  if (drawn_.load(std::memory_order_acquire) < blocks) {
    const std::lock_guard lock(drawing_);
    while (drawn_.load(std::memory_order_relaxed) < blocks) {
      if (failed_ || !drawNextBlock()) {
        failed_ = true;
        return false;
      }
    }
  }
  return !withFill || !fillsWanted_ || fills_[blocks].drawn;
}

bool SharedDraws::drawNextBlock() {
  const int block = drawn_.load(std::memory_order_relaxed) + 1;
  try {
    const std::size_t start = static_cast<std::size_t>(block - 1) * bitCount_;
    const DrawnTable table = drawTableRows(
        generator_, {&first_[start], &flip_[start], &second_[start]}, static_cast<int>(bitCount_));
    Flags& flags = flags_[block - 1];
    flags = {table.firstOutside, table.secondOutside, 0, false};
    if (table.firstOutside == 0 && table.secondOutside == 0) {
      flags.aboveOne = composePasses(table, static_cast<int>(bitCount_), enciphering_,
                                     &source_[start], &alteration_[start]);
      flags.composed = true;
    }
  } catch (const Failure&) {
    return false;
  }
  if (fillsWanted_) {
    // As the writer's finish draws it, from a copy: the next block's steps are the same ones.
    Fill& fill = fills_[block];
    fill.count = static_cast<std::uint8_t>(
        EncryptedFileWriter::fillPairsAfter(static_cast<std::uint64_t>(block) * blockSize_));
    ChaosGenerator filling = generator_;
    try {
      for (std::uint8_t i = 0; i < fill.count; ++i) {
        filling.step();
        fill.values[i] =
            static_cast<std::uint8_t>(EncryptedFileWriter::fillValue(filling, eightBits_) & 0xFF);
      }
      fill.drawn = true;
    } catch (const Failure&) {
      // Only the files of exactly this many blocks meet it, in steps of their own.
      fill.drawn = false;
    }
    wipeBytes(&filling, sizeof filling);
  }
  drawn_.store(block, std::memory_order_release);
  return true;
}

}  // namespace morv

#include "cipher/block_engine.h"

#include <cmath>

#include "cipher/cipher_draws.h"
#include "common/failure.h"

namespace morv {

namespace {

[[noreturn]] void failSubscript() { throw Failure(FailureKind::SubscriptOutOfRange); }
[[noreturn, gnu::cold, gnu::noinline]] void failOverflow() { throw Failure(FailureKind::Overflow); }

}  // namespace

BlockEngine::BlockEngine(const KeySet& keys, ScrambleTable& table)
    : table_(table),
      blockSize_(cipherBlockSize(keys)),
      width_(keys.eightBits() ? 8 : 7),
      bitCount_(blockSize_ * width_),
      printable_(keys.printable()),
      bits_(width_, blockSize_) {
  if (table_.lastPosition() < bitCount_) failSubscript();
  packed_.reserve(static_cast<std::size_t>(blockSize_));
}

void BlockEngine::drawTable(ChaosGenerator& generator) {
  auto* const rows = &table_[0];
  bits_.startTable();
  runSteps(generator, static_cast<std::uint64_t>(bitCount_),
           [&](const ChaosGenerator& stepped, std::uint64_t step) {
             const int i = static_cast<int>(step);
             // A partner beyond the bit text is refused where it is used.
             const auto [first, flip, second] = cipherDraws(stepped);
             // The values are whole (floors, plus 1) and at least 0, so toInt16 would give each one
             // back unchanged up to 32767 and fail with "Overflow" above it: a plain conversion
             // does the same once the bound is checked. The step loop is the engine's whole cost,
             // so the body makes no call that returns (the generator then stays in registers from
             // step to step) and stores nothing but 16-bit values.
             if (!((first <= 32767.0) & (flip <= 32767.0) & (second <= 32767.0))) failOverflow();
             auto& slots = rows[i];
             slots[1] = static_cast<std::int16_t>(first);
             slots[2] = static_cast<std::int16_t>(flip);
             slots[3] = static_cast<std::int16_t>(second);
             bits_.note(i, slots[1], slots[2], slots[3]);
           });
}

void BlockEngine::encipher(std::string_view block, ChaosGenerator& generator,
                           EncryptedFileWriter& writer, CipherObserver& observer) {
  if (block.size() < static_cast<std::size_t>(blockSize_)) failSubscript();
  observer.phase(CipherPhase::ScrambleStarts, 0);
  bits_.setValues(block);
  observer.phase(CipherPhase::GettingScrambleData, 0);
  drawTable(generator);
  observer.phase(CipherPhase::FirstBlockScramble, 0);
  bits_.exchangeRising(1);
  observer.phase(CipherPhase::AlteringBitValues, 0);
  flipValuesAboveOne_ += bits_.alterBitValues();
  observer.phase(CipherPhase::SecondBlockScramble, 0);
  bits_.exchangeRising(3);
  observer.phase(CipherPhase::StoringFile, 0);
  bits_.readValues(packed_);
  writer.writeUnits({reinterpret_cast<const std::uint8_t*>(packed_.data()), packed_.size()});
  observer.phase(CipherPhase::ScrambleDone, 0);
}

void BlockEngine::decipher(std::string_view blockText, int blockNumber, ChaosGenerator& generator,
                           ByteSink& output, CipherObserver& observer) {
  const std::size_t textLength = static_cast<std::size_t>(blockSize_) * (printable_ ? 2 : 1);
  if (blockText.size() < textLength) failSubscript();
  observer.phase(CipherPhase::GettingBlockData, blockNumber);
  drawTable(generator);
  observer.phase(CipherPhase::BitTextEmptied, 0);
  if (printable_) {
    packed_.resize(static_cast<std::size_t>(blockSize_));
    char* const bytes = packed_.data();
    for (int j = 0; j < blockSize_; ++j) {
      bytes[j] = static_cast<char>(hexPairValue(blockText[2 * j], blockText[2 * j + 1]));
    }
    bits_.setValues(packed_);
  } else {
    bits_.setValues(blockText);
  }
  observer.phase(CipherPhase::FirstInverseScramble, 0);
  bits_.exchangeFalling(3);
  observer.phase(CipherPhase::RestoringBitValues, 0);
  flipValuesAboveOne_ += bits_.alterBitValues();
  observer.phase(CipherPhase::SecondInverseScramble, 0);
  bits_.exchangeFalling(1);
  observer.phase(CipherPhase::StoringBlock, 0);
  bits_.readValues(packed_);
  output.write(packed_);
  observer.phase(CipherPhase::UnscrambleDone, 0);
}

}  // namespace morv

#include "cipher/block_engine.h"

#include <cmath>

#include "cipher/cipher_draws.h"
#include "common/failure.h"

namespace morv {

namespace {

[[noreturn]] void failSubscript() { throw Failure(FailureKind::SubscriptOutOfRange); }
[[noreturn, gnu::cold, gnu::noinline]] void failOverflow() { throw Failure(FailureKind::Overflow); }

TableSlots slotsOf(ScrambleTable& table) { return {table.slot(1), table.slot(2), table.slot(3)}; }

}  // namespace

DrawnTable drawTableRows(ChaosGenerator& generator, const TableSlots slots, const int n) {
  // Partners outside 1 to n are rare (the engines draw them within 1 to BlockSize + 1), so the
  // flags are set on a branch of their own rather than kept up at every position.
  int firstOutside = 0;
  int secondOutside = 0;
  const auto positions = static_cast<unsigned>(n);
  runSteps(generator, static_cast<std::uint64_t>(n),
           [slots, positions, &firstOutside, &secondOutside](const ChaosGenerator& stepped,
                                                             std::uint64_t step) {
             // A partner beyond the bit text is refused where it is used.
             const auto [first, flip, second] = cipherDraws(stepped);
             // The values are whole (floors, plus 1) and at least 0, so toInt16 would give each one
             // back unchanged up to 32767 and fail with "Overflow" above it: a plain conversion
             // does the same once the bound is checked. The step loop is the engine's whole cost,
             // so the body makes no call that returns (the generator then stays in registers from
             // step to step) and stores nothing but the three 16-bit values, once: the passes
             // read them there.
             if (!((first <= 32767.0) & (flip <= 32767.0) & (second <= 32767.0))) failOverflow();
             const auto firstValue = static_cast<std::int16_t>(first);
             const auto secondValue = static_cast<std::int16_t>(second);
             slots.first[step] = firstValue;
             slots.flip[step] = static_cast<std::int16_t>(flip);
             slots.second[step] = secondValue;
             if (static_cast<unsigned>(firstValue - 1) >= positions) firstOutside = 1;
             if (static_cast<unsigned>(secondValue - 1) >= positions) secondOutside = 1;
           });
  return {slots.first, slots.flip, slots.second, firstOutside, secondOutside};
}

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

void BlockEngine::encipher(std::string_view block, ChaosGenerator& generator,
                           EncryptedFileWriter& writer, CipherObserver& observer) {
  encipherWith(block, writer, observer,
               [&] { return drawTableRows(generator, slotsOf(table_), bitCount_); });
}

void BlockEngine::encipher(std::string_view block, const DrawnTable& drawn,
                           EncryptedFileWriter& writer, CipherObserver& observer) {
  encipherWith(block, writer, observer, [&drawn] { return drawn; });
}

void BlockEngine::decipher(std::string_view blockText, int blockNumber, ChaosGenerator& generator,
                           ByteSink& output, CipherObserver& observer) {
  decipherWith(blockText, blockNumber, output, observer,
               [&] { return drawTableRows(generator, slotsOf(table_), bitCount_); });
}

void BlockEngine::decipher(std::string_view blockText, int blockNumber, const DrawnTable& drawn,
                           ByteSink& output, CipherObserver& observer) {
  decipherWith(blockText, blockNumber, output, observer, [&drawn] { return drawn; });
}

template <class TakeTable>
void BlockEngine::encipherWith(std::string_view block, EncryptedFileWriter& writer,
                               CipherObserver& observer, const TakeTable& takeTable) {
  if (block.size() < static_cast<std::size_t>(blockSize_)) failSubscript();
  observer.phase(CipherPhase::ScrambleStarts, 0);
  bits_.setValues(block);
  observer.phase(CipherPhase::GettingScrambleData, 0);
  bits_.useTable(takeTable());
  if (bits_.composed()) {
    observer.phase(CipherPhase::FirstBlockScramble, 0);
    observer.phase(CipherPhase::AlteringBitValues, 0);
    observer.phase(CipherPhase::SecondBlockScramble, 0);
    flipValuesAboveOne_ += bits_.applyComposed();
  } else {
    observer.phase(CipherPhase::FirstBlockScramble, 0);
    bits_.exchangeRising(1);
    observer.phase(CipherPhase::AlteringBitValues, 0);
    flipValuesAboveOne_ += bits_.alterBitValues();
    observer.phase(CipherPhase::SecondBlockScramble, 0);
    bits_.exchangeRising(3);
  }
  observer.phase(CipherPhase::StoringFile, 0);
  bits_.readValues(packed_);
  writer.writeUnits({reinterpret_cast<const std::uint8_t*>(packed_.data()), packed_.size()});
  observer.phase(CipherPhase::ScrambleDone, 0);
}

template <class TakeTable>
void BlockEngine::decipherWith(std::string_view blockText, int blockNumber, ByteSink& output,
                               CipherObserver& observer, const TakeTable& takeTable) {
  const std::size_t textLength = static_cast<std::size_t>(blockSize_) * (printable_ ? 2 : 1);
  if (blockText.size() < textLength) failSubscript();
  observer.phase(CipherPhase::GettingBlockData, blockNumber);
  bits_.useTable(takeTable());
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
  if (bits_.composed()) {
    observer.phase(CipherPhase::FirstInverseScramble, 0);
    observer.phase(CipherPhase::RestoringBitValues, 0);
    observer.phase(CipherPhase::SecondInverseScramble, 0);
    flipValuesAboveOne_ += bits_.applyComposed();
  } else {
    observer.phase(CipherPhase::FirstInverseScramble, 0);
    bits_.exchangeFalling(3);
    observer.phase(CipherPhase::RestoringBitValues, 0);
    flipValuesAboveOne_ += bits_.alterBitValues();
    observer.phase(CipherPhase::SecondInverseScramble, 0);
    bits_.exchangeFalling(1);
  }
  observer.phase(CipherPhase::StoringBlock, 0);
  bits_.readValues(packed_);
  output.write(packed_);
  observer.phase(CipherPhase::UnscrambleDone, 0);
}

}  // namespace morv

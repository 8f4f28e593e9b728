#include "cipher/block_engine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/failure.h"
#include "common/whole_number.h"
#include "text/number_text.h"

namespace morv {

namespace {

constexpr const char* kSubscriptOutOfRange = "Subscript out of range";

[[noreturn]] void failSubscript() { throw Failure(kSubscriptOutOfRange); }

void requireSpan(const std::string& bits, const ScrambleTable& table, int n) {
  if (n < 0 || n > table.lastPosition() || static_cast<std::size_t>(n) >= bits.size()) {
    failSubscript();
  }
}

}  // namespace

std::optional<std::string> cipherBlockSizeProblem(const KeySet& keys) {
  const double size = keys.BlockSize;
  if (size >= 1 && size <= kMaxCipherBlockSize && std::floor(size) == size) return std::nullopt;
  return "Block Size " + NumberTextBare(size) + " is not a whole number of bytes from 1 to " +
         std::to_string(kMaxCipherBlockSize);
}

int cipherBlockSize(const KeySet& keys) {
  if (const auto problem = cipherBlockSizeProblem(keys)) throw Failure(*problem);
  return static_cast<int>(keys.BlockSize);
}

namespace bit_passes {

void exchangeRising(std::string& bits, const ScrambleTable& table, int n, int slot) {
  requireSpan(bits, table, n);
  for (int i = 1; i <= n; ++i) {
    const int partner = table[i][slot];
    if (partner < 1 || partner > n) failSubscript();
    std::swap(bits[i], bits[partner]);
  }
}

void exchangeFalling(std::string& bits, const ScrambleTable& table, int n, int slot) {
  requireSpan(bits, table, n);
  for (int i = n; i >= 1; --i) {
    const int partner = table[i][slot];
    if (partner < 1 || partner > n) failSubscript();
    std::swap(bits[i], bits[partner]);
  }
}

int alterBitValues(std::string& bits, const ScrambleTable& table, int n) {
  requireSpan(bits, table, n);
  int aboveOne = 0;
  for (int i = 1; i <= n; ++i) {
    const int flip = table[i][2];
    // '0' ^ 1 is '1' and '1' ^ 1 is '0'. Flip values 0 and 1 come at random, so they are applied
    // without a branch; one above 1 (rare) writes "0" whatever the bit was.
    const auto flipped = static_cast<char>(bits[i] ^ (flip & 1));
    bits[i] = flip > 1 ? '0' : flipped;
    aboveOne += flip > 1 ? 1 : 0;
  }
  return aboveOne;
}

}  // namespace bit_passes

BlockEngine::BlockEngine(const KeySet& keys, ScrambleTable& table, const BinaryDigitTable& digits)
    : table_(table),
      digits_(digits),
      blockSize_(cipherBlockSize(keys)),
      width_(keys.eightBits() ? 8 : 7),
      bitCount_(blockSize_ * width_),
      printable_(keys.printable()),
      bits_(static_cast<std::size_t>(bitCount_) + 1, '0') {
  if (table_.lastPosition() < bitCount_) failSubscript();
  packed_.reserve(static_cast<std::size_t>(blockSize_));
}

void BlockEngine::drawTable(ChaosGenerator& generator) {
  int i = 0;
  runSteps(generator, static_cast<std::uint64_t>(bitCount_), [&](const ChaosGenerator& stepped) {
    ++i;
    // Lower bounds only: the fold's rounding can put the values below them, and both sides must
    // raise them alike. A partner beyond the bit text is refused where it is used.
    const double first = std::max(stepped.d1(), 1.0);
    const double flip = std::max(stepped.d2(), 0.0);
    const double second = std::max(stepped.d3(), 1.0);
    auto& slots = table_[i];
    // The values are whole (floors, plus 1), so within 16 bits the conversion's rounding changes
    // nothing and a plain conversion gives toInt16's result; anything larger goes to toInt16 for
    // its "Overflow". The step loop is the engine's whole cost: this keeps it free of calls.
    if ((first <= 32767.0) & (flip <= 32767.0) & (second <= 32767.0)) {
      slots[1] = static_cast<std::int16_t>(first);
      slots[2] = static_cast<std::int16_t>(flip);
      slots[3] = static_cast<std::int16_t>(second);
    } else {
      slots[1] = toInt16(first);
      slots[2] = toInt16(flip);
      slots[3] = toInt16(second);
    }
  });
}

void BlockEngine::packInto(std::string& bytes) {
  bytes.clear();
  const std::string_view bits(bits_);
  for (int j = 0; j < blockSize_; ++j) {
    const auto group = bits.substr(static_cast<std::size_t>(1 + j * width_), width_);
    bytes.push_back(static_cast<char>(digits_.valueOf(width_, group)));
  }
}

void BlockEngine::encipher(std::string_view block, ChaosGenerator& generator,
                           EncryptedFileWriter& writer, CipherObserver& observer) {
  if (block.size() < static_cast<std::size_t>(blockSize_)) failSubscript();
  observer.phase(CipherPhase::ScrambleStarts, 0);
  for (int j = 0; j < blockSize_; ++j) {
    const auto digits = digits_.digitsOf(width_, static_cast<unsigned char>(block[j]));
    digits.copy(bits_.data() + 1 + j * width_, digits.size());
  }
  observer.phase(CipherPhase::GettingScrambleData, 0);
  drawTable(generator);
  observer.phase(CipherPhase::FirstBlockScramble, 0);
  bit_passes::exchangeRising(bits_, table_, bitCount_, 1);
  observer.phase(CipherPhase::AlteringBitValues, 0);
  flipValuesAboveOne_ += bit_passes::alterBitValues(bits_, table_, bitCount_);
  observer.phase(CipherPhase::SecondBlockScramble, 0);
  bit_passes::exchangeRising(bits_, table_, bitCount_, 3);
  observer.phase(CipherPhase::StoringFile, 0);
  packInto(packed_);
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
  for (int j = 0; j < blockSize_; ++j) {
    const int value = printable_ ? hexPairValue(blockText[2 * j], blockText[2 * j + 1])
                                 : static_cast<unsigned char>(blockText[j]);
    const auto digits = digits_.digitsOf(width_, value);
    digits.copy(bits_.data() + 1 + j * width_, digits.size());
  }
  observer.phase(CipherPhase::FirstInverseScramble, 0);
  bit_passes::exchangeFalling(bits_, table_, bitCount_, 3);
  observer.phase(CipherPhase::RestoringBitValues, 0);
  flipValuesAboveOne_ += bit_passes::alterBitValues(bits_, table_, bitCount_);
  observer.phase(CipherPhase::SecondInverseScramble, 0);
  bit_passes::exchangeFalling(bits_, table_, bitCount_, 1);
  observer.phase(CipherPhase::StoringBlock, 0);
  packInto(packed_);
  output.write(packed_);
  observer.phase(CipherPhase::UnscrambleDone, 0);
}

}  // namespace morv

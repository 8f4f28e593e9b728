/*
 * Builds encrypted files and cuts them into blocks again. When writing, the header, units and end
 * item gather in one buffer that goes to the sink whenever it grows large and once more at the
 * end, while a running digit count decides where blanks, line ends and fill pairs fall. When
 * reading, checkHeader finds the marker, scanStart turns it into a start position, and scanBlocks
 * cuts complete blocks from there; countBlocks and sevenBitBodyProblem take the same start.
 * Positions count from 1, so code that indexes the file subtracts 1.
 */
#include "cipher/encrypted_file.h"

#include <algorithm>

#include "cipher/cipher_block_size.h"
#include "common/whole_number.h"

namespace morv {

namespace {

constexpr std::string_view kMarker = "({*})";
constexpr std::string_view kProductName = "Morvathelin";
constexpr std::string_view kLineEnd = "\r\n";
// From the marker line to the body's leading blank.
constexpr std::string_view kHeaderLines = " ({*})\r\n Morvathelin\r\n ";
// The marker line's marker directly followed by the identification line.
constexpr std::string_view kMarkerAndName = "({*})\r\n Morvathelin";
constexpr std::string_view kEndItem = " \r\n";

// Positions from the marker: the name 8 after it, the last letter of the name 18 after it.
constexpr std::int64_t kNameDistance = 8;
// With the marker at 2, the name begins at 10 and ends at 20. A printable scan can start on that
// last letter, because neither it nor the CR, LF and blank after it count as digits.
constexpr std::int64_t kScanDistance = 18;
// A binary scan counts every byte, so it must step over CR, LF and the leading blank itself: for a
// marker at 2, 20 + 4 = 24 is the first body byte.
constexpr std::int64_t kBinaryScanOffset = 4;

constexpr int kDigitsPerGroup = 8;
constexpr int kDigitsPerLine = 64;

// Sinks are written in pieces no larger than this, so that a long body is not held whole.
constexpr std::size_t kFlushSize = 64 * 1024;

std::int64_t positionOf(std::string_view file, std::string_view text) {
  const auto found = file.find(text);
  return found == std::string_view::npos ? 0 : static_cast<std::int64_t>(found) + 1;
}

// Also keeps ":" to "@" (58 to 64), which are no digits but still take a place in a pair;
// hexPairValue decides what such a pair is worth.
bool keptInPrintableBody(unsigned char c) { return c > '/' && c < 'G'; }

}  // namespace

std::array<char, 2> hexPair(std::int32_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  const auto low = static_cast<std::uint32_t>(value) & 0xFFu;
  return {kDigits[low >> 4], kDigits[low & 0xFu]};
}

// The two flags are copied from the keys, but the sink is held by reference and must outlive the
// writer.
EncryptedFileWriter::EncryptedFileWriter(ByteSink& sink, const KeySet& keys)
    : sink_(sink), printable_(keys.printable()), eightBits_(keys.eightBits()) {}

void EncryptedFileWriter::writeHeader(std::string_view message) {
  if (!message.empty()) {
    pending_.append(message.substr(0, kMessageMaxLength));
    pending_.append(kLineEnd);
  }
  pending_.append(kHeaderLines);
  flushWhenLarge();
}

void EncryptedFileWriter::writeUnits(std::span<const std::uint8_t> units) {
  if (!printable_) {
    pending_.append(reinterpret_cast<const char*>(units.data()), units.size());
    flushWhenLarge();
    return;
  }
  // Written in place: each unit takes its two digits and at most a line end and a blank.
  constexpr std::size_t kMostPerUnit = 2 + kLineEnd.size() + 1;
  const std::size_t before = pending_.size();
  pending_.resize(before + units.size() * kMostPerUnit);
  // Taken only after the resize, which may move the buffer.
  char* const start = pending_.data();
  char* out = start + before;
  std::int64_t digits = digitCount_;
  for (const std::uint8_t unit : units) {
    const auto pair = hexPair(unit);
    *out++ = pair[0];
    *out++ = pair[1];
    digits += 2;
    // Tested before the group of 8, since each multiple of 64 is also a multiple of 8 and would
    // otherwise get only a blank.
    if (digits % kDigitsPerLine == 0) {
      *out++ = kLineEnd[0];
      *out++ = kLineEnd[1];
      *out++ = ' ';
    } else if (digits % kDigitsPerGroup == 0) {
      *out++ = ' ';
    }
  }
  digitCount_ = digits;
  pending_.resize(static_cast<std::size_t>(out - start));
  flushWhenLarge();
}

// A ratio of 0.5 gives 0.5 x 254 + 1 = 128 with 8 bits. The 7-bit range stays below 128, so fill
// pairs that a reader cuts as blocks do not trip sevenBitBodyProblem.
std::int32_t EncryptedFileWriter::fillValue(const ChaosGenerator& stepped, bool eightBits) {
  const double ratio = stepped.Z() / stepped.M();
  const double scaled = ratio * (eightBits ? 254 : 93);
  const double value = scaled + (eightBits ? 1 : 32);
  return toInt32(value);
}

void EncryptedFileWriter::writeFillPair(std::int32_t value) {
  // The fill ends its line with the blank of its last group and writes no line end: the end
  // item's blank and CR LF follow directly.
  const auto pair = hexPair(value);
  pending_.append(pair.data(), pair.size());
  digitCount_ += 2;
  if (digitCount_ % kDigitsPerGroup == 0) pending_ += ' ';
}

// Hands over whatever is still pending, however little; without a call to finish, those bytes
// never reach the sink.
void EncryptedFileWriter::writeEnd() {
  pending_.append(kEndItem);
  sink_.write(pending_);
  pending_.clear();
}

void EncryptedFileWriter::finish(ChaosGenerator& generator) {
  if (printable_) {
    while (digitCount_ % kDigitsPerLine != 0) {
      generator.step();
      writeFillPair(fillValue(generator, eightBits_));
    }
  }
  writeEnd();
}

// The span is indexed without a bounds check, so it must hold at least fillPairsAfter values for
// the units written.
void EncryptedFileWriter::finish(std::span<const std::uint8_t> fill) {
  if (printable_) {
    for (std::size_t i = 0; digitCount_ % kDigitsPerLine != 0; ++i) writeFillPair(fill[i]);
  }
  writeEnd();
}

std::uint64_t EncryptedFileWriter::fillPairsAfter(std::uint64_t units) {
  constexpr std::uint64_t kPairsPerLine = kDigitsPerLine / 2;
  // The outer remainder turns a full 32 into 0 when the last line is already complete: 40 units
  // need 24 pairs, 32 units none.
  return (kPairsPerLine - units % kPairsPerLine) % kPairsPerLine;
}

void EncryptedFileWriter::flushWhenLarge() {
  if (pending_.size() < kFlushSize) return;
  sink_.write(pending_);
  pending_.clear();
}

HeaderCheck checkHeader(std::string_view file) {
  HeaderCheck header;
  header.firstMarker = positionOf(file, kMarker);
  header.firstName = positionOf(file, kProductName);
  // An absent name has position 0, which makes the difference negative, so it fails this test as
  // well.
  if (header.firstMarker != 0 && header.firstName - header.firstMarker == kNameDistance) {
    header.marker = header.firstMarker;
  } else {
    // Example: the message "({*})" puts the first marker at 1 and the name at 17, 16 apart; this
    // search then finds the real marker at 9.
    header.marker = positionOf(file, kMarkerAndName);
  }
  return header;
}

bool headerAsWritten(std::string_view file, const HeaderCheck& header) {
  // Must come first: a marker of 0 would turn into a huge index below.
  if (!header.valid()) return false;
  // The marker line's blank stands before the marker.
  const std::string_view fromMarker = kHeaderLines.substr(1);
  return file.substr(static_cast<std::size_t>(header.marker - 1)).starts_with(fromMarker);
}

std::int64_t scanStart(const HeaderCheck& header, const KeySet& keys) {
  if (header.valid()) return header.marker + kScanDistance;
  return keys.printable() ? 1 : -2;
}

std::optional<Failure> encryptedFileSizeProblem(std::size_t length) {
  if (length <= kEncryptedFileMaxBytes) return std::nullopt;
  return Failure(FailureKind::TooLarge,
                 "The encrypted file is longer than 32,767 bytes, more than this program can read");
}

void scanBlocks(std::string_view file, std::int64_t start, const KeySet& keys,
                const std::function<void(const FoundBlock&)>& onBlock) {
  const int blockSize = cipherBlockSize(keys);
  const auto length = static_cast<std::int64_t>(file.size());
  FoundBlock block;
  if (keys.printable()) {
    const auto textLength = static_cast<std::size_t>(2 * blockSize);
    std::string pending(textLength, '\0');
    std::size_t kept = 0;
    for (std::int64_t i = std::max<std::int64_t>(start, 1); i <= length; ++i) {
      const char c = file[static_cast<std::size_t>(i - 1)];
      if (!keptInPrintableBody(static_cast<unsigned char>(c))) continue;
      pending[kept] = c;
      if (++kept < textLength) continue;
      // The view points into the buffer that the next block overwrites, so a callback must copy
      // what it wants to keep.
      block.text = pending;
      ++block.number;
      block.progress = length - i + start;
      onBlock(block);
      kept = 0;
    }
    return;
  }
  std::int64_t gathered = 0;
  // The end item's three bytes are counted too; after whole blocks of more than 3 bytes they
  // remain a partial block and are dropped.
  for (std::int64_t i = std::max<std::int64_t>(start + kBinaryScanOffset, 1); i <= length; ++i) {
    if (++gathered < blockSize) continue;
    block.text = file.substr(static_cast<std::size_t>(i - blockSize), blockSize);
    ++block.number;
    block.progress = length - i + start;
    onBlock(block);
    gathered = 0;
  }
}

// Must count by the same rules as scanBlocks, because decryptFile uses the result to decide
// whether the shared draws reach far enough.
int countBlocks(std::string_view file, std::int64_t start, const KeySet& keys) {
  const auto blockSize = static_cast<std::int64_t>(cipherBlockSize(keys));
  const auto length = static_cast<std::int64_t>(file.size());
  if (keys.printable()) {
    const auto from = static_cast<std::size_t>(std::max<std::int64_t>(start, 1) - 1);
    std::int64_t kept = 0;
    for (std::size_t i = from; i < file.size(); ++i) {
      kept += keptInPrintableBody(static_cast<unsigned char>(file[i])) ? 1 : 0;
    }
    return static_cast<int>(kept / (2 * blockSize));
  }
  const std::int64_t first = std::max<std::int64_t>(start + kBinaryScanOffset, 1);
  return static_cast<int>(std::max<std::int64_t>(length - first + 1, 0) / blockSize);
}

std::optional<Failure> sevenBitBodyProblem(std::string_view file, std::int64_t start,
                                           const KeySet& keys) {
  if (keys.eightBits()) return std::nullopt;
  int firstBlock = 0;
  int firstValue = 0;
  const bool printable = keys.printable();
  scanBlocks(file, start, keys, [&](const FoundBlock& block) {
    // The scan cannot be stopped from the callback, so later blocks are passed over to keep the
    // first find.
    if (firstBlock != 0) return;
    const std::size_t step = printable ? 2 : 1;
    for (std::size_t j = 0; j + step <= block.text.size(); j += step) {
      const int value = printable ? hexPairValue(block.text[j], block.text[j + 1])
                                  : static_cast<unsigned char>(block.text[j]);
      if (value > 127) {
        firstBlock = block.number;
        firstValue = value;
        return;
      }
    }
  });
  if (firstBlock == 0) return std::nullopt;
  return Failure(FailureKind::WrongKeys,
                 "Block " + std::to_string(firstBlock) + " holds the value " +
                     std::to_string(firstValue) +
                     ", which no file enciphered with 7 bits can hold: the keys do not fit this "
                     "file");
}

}  // namespace morv

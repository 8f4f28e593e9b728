#pragma once
// The encrypted file: an optional clear message line, the marker line " ({*})", the
// identification line " Morvathelin", one blank, the enciphered units (two uppercase hexadecimal
// digits each in lines of eight groups of eight, or one raw byte each), then a blank and CR LF.
// Nothing in it records the keys: a reader must use the same key set as the writer.
//
// Here are the writer, and the reader's parts that need no screen: the header check, the cut of
// the body into blocks by counting, and the checks that refuse a file before anything is written.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/byte_sink.h"
#include "common/failure.h"
#include "generator/chaos_generator.h"
#include "keys/key_set.h"

namespace morv {

// A message longer than this is cut to its first kMessageMaxLength characters.
inline constexpr std::size_t kMessageMaxLength = 78;

// The two uppercase hexadecimal digits of the lowest byte of `value` taken as a 32-bit two's
// complement: 5 gives "05", 255 "FF", -1 "FF", 256 "00".
std::array<char, 2> hexPair(std::int32_t value);

// The value of a printable pair: its leading hexadecimal digits ("0" to "9", "A" to "F"); a
// character that is no such digit ends the number, and a pair that starts with one reads 0.
// "0A" gives 10, "FF" 255, "5:" 5, ":5" 0. Inline: the reader calls it for every pair.
// The value of each byte as a hexadecimal digit, -1 for one that is none: looked up, since the
// digits of a body come in no order a branch between 0 to 9 and A to F could guess.
inline constexpr std::array<signed char, 256> kHexDigitValues = [] {
  std::array<signed char, 256> values{};
  for (int c = 0; c < 256; ++c) {
    values[static_cast<std::size_t>(c)] = static_cast<signed char>(
        c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1));
  }
  return values;
}();

constexpr int hexPairValue(char high, char low) {
  const int first = kHexDigitValues[static_cast<unsigned char>(high)];
  if (first < 0) return 0;
  const int second = kHexDigitValues[static_cast<unsigned char>(low)];
  return second < 0 ? first : first * 16 + second;
}

// Writes one encrypted file to a byte sink, in this order: writeHeader, writeUnits once per
// block, finish. The count of hexadecimal digits starts at 0 with the writer and runs on across
// blocks. The bytes reach the sink in a few large writes (at the latest in finish); a Failure of
// the sink passes through and leaves the file incomplete.
class EncryptedFileWriter final {
 public:
  // The form comes from the keys: printable when Printable is "Y", 8-bit fill when Bits is "8".
  EncryptedFileWriter(ByteSink& sink, const KeySet& keys);
  EncryptedFileWriter(const EncryptedFileWriter&) = delete;
  EncryptedFileWriter& operator=(const EncryptedFileWriter&) = delete;

  // The message line (cut to kMessageMaxLength characters; none when the message is empty), the
  // marker line, the identification line and the body's leading blank.
  void writeHeader(std::string_view message);

  // One block's units: in printable form two digits each, a line end and a blank after every 64th
  // digit of the file, else a blank after every 8th; in binary form one byte each, nothing else.
  void writeUnits(std::span<const std::uint8_t> units);

  // In printable form, completes the last line with fill pairs, one generator step each, unless
  // the digit count is a multiple of 64 (fillPairsAfter); then the end item (a blank and CR LF)
  // in both forms. Throws "Overflow" when a fill value does not fit 32 bits.
  void finish(ChaosGenerator& generator);
  // The same with the fill values drawn already: fillPairsAfter of the units written, from
  // fillValue (only their low byte is written); none in binary form.
  void finish(std::span<const std::uint8_t> fill);

  // The fill value of the generator after a step, for keys of 8 bits or 7: Z / M scaled to 1 to
  // 255 or 32 to 125. Throws "Overflow" when it does not fit 32 bits.
  static std::int32_t fillValue(const ChaosGenerator& stepped, bool eightBits);

  // The fill pairs that finish() writes in printable form after `units` units: 0 to 31.
  static std::uint64_t fillPairsAfter(std::uint64_t units);

  // The hexadecimal digits written to the body so far (always 0 in binary form).
  std::int64_t digitCount() const { return digitCount_; }

 private:
  void writeFillPair(std::int32_t value);
  void writeEnd();
  void flushWhenLarge();

  ByteSink& sink_;
  bool printable_;
  bool eightBits_;
  std::int64_t digitCount_ = 0;
  std::string pending_;
};

// What the header check finds. Positions count from 1; 0 means absent.
struct HeaderCheck {
  std::int64_t firstMarker = 0;  // the first "({*})"
  std::int64_t firstName = 0;    // the first "Morvathelin"
  // The marker the body is counted from: the first marker when the first name stands 8 after it;
  // otherwise the first marker line directly followed by the identification line, so that a
  // message holding the marker or the name does not hide the header; 0 when there is neither.
  std::int64_t marker = 0;

  bool valid() const { return marker != 0; }
};

HeaderCheck checkHeader(std::string_view file);

// Whether the valid header the check found stands as the writer writes it: the marker line, the
// identification line and the body's leading blank, in that order. A message that holds the
// marker with the name 8 after it passes the check and is not one.
bool headerAsWritten(std::string_view file, const HeaderCheck& header);

// Where the scan of the body starts: the marker + 18 for a valid header; for a file read without
// one (the user's choice), 1 in printable form and -2 in binary form. The binary scan begins 4
// after it, the printable scan at it.
std::int64_t scanStart(const HeaderCheck& header, const KeySet& keys);

// An encrypted file longer than this cannot be read: its length is a 16-bit count. A reader takes
// at most kEncryptedFileReadLimit bytes, enough to tell.
inline constexpr std::size_t kEncryptedFileMaxBytes = 32767;
inline constexpr std::size_t kEncryptedFileReadLimit = kEncryptedFileMaxBytes + 1;
// The failure (TooLarge) of a file of `length` bytes that is too long, or nothing.
std::optional<Failure> encryptedFileSizeProblem(std::size_t length);

// One complete block of the body.
struct FoundBlock {
  // 2 x BlockSize characters with codes 48 to 70 (printable) or BlockSize bytes (binary); valid
  // during the callback only.
  std::string_view text;
  int number = 0;  // 1 for the first block
  // The file's length less the position of the character that completed the block, plus the
  // start.
  std::int64_t progress = 0;
};

// Cuts the body into blocks by counting, from `start` (see scanStart) to the end of the file. In
// printable form only characters with codes 48 to 70 count (so line ends, blanks and lower-case
// letters are skipped); in binary form every byte from start + 4 on. A partial block at the end is
// dropped. Throws a Failure when the keys' BlockSize is not whole (cipherBlockSizeProblem).
void scanBlocks(std::string_view file, std::int64_t start, const KeySet& keys,
                const std::function<void(const FoundBlock&)>& onBlock);

// How many blocks scanBlocks hands on from `start`, without cutting them: the characters that
// count, divided by a block's. Throws as scanBlocks does.
int countBlocks(std::string_view file, std::int64_t start, const KeySet& keys);

// With 7-bit keys, a block value above 127 (a printable pair "80" to "FF", or a binary byte of 128
// or more) cannot come from a file enciphered with them: the failure (WrongKeys) naming the first
// such block, or nothing. Nothing for 8-bit keys.
std::optional<Failure> sevenBitBodyProblem(std::string_view file, std::int64_t start,
                                           const KeySet& keys);

}  // namespace morv

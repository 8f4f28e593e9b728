#include "cipher/encrypted_file_info.h"

#include <algorithm>
#include <array>

#include "cipher/cipher_block_size.h"
#include "text/report_numbers.h"

namespace morv {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kEndItem = " \r\n";
// From the marker to the body: the marker line's rest, the identification line and the body's
// leading blank ("({*})" CR LF " Morvathelin" CR LF " ").
constexpr std::size_t kMarkerToBody = 22;

constexpr bool isUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The tail fill completes a printable body's last line of digits.
constexpr std::size_t kDigitsPerLine = 64;

constexpr bool keptInPrintableForm(char c) {
  return isUpperHexDigit(c) || c == ' ' || c == '\r' || c == '\n';
}

// For each byte: 1 for an upper-case hexadecimal digit, 2 for a byte a printable body holds. A
// body's digits and blanks come in no order a branch could guess, so the scan looks them up.
constexpr unsigned char kUpperHexDigit = 1;
constexpr unsigned char kPrintableBody = 2;
constexpr std::array<unsigned char, 256> kBodyBytes = [] {
  std::array<unsigned char, 256> kinds{};
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<char>(c);
    kinds[static_cast<std::size_t>(c)] =
        static_cast<unsigned char>((isUpperHexDigit(byte) ? kUpperHexDigit : 0) |
                                   (keptInPrintableForm(byte) ? kPrintableBody : 0));
  }
  return kinds;
}();

struct BodyScan {
  bool printable = true;
  std::size_t hexDigits = 0;
};

// Whether every byte of the body is one a printable body holds, and how many digits it has then.
BodyScan scanBody(std::string_view body) {
  BodyScan scan;
  // In pieces, so that a binary body stops soon after its first byte outside.
  constexpr std::size_t kPiece = 256;
  for (std::size_t from = 0; from < body.size(); from += kPiece) {
    const std::size_t to = std::min(body.size(), from + kPiece);
    unsigned kept = kPrintableBody;
    std::size_t digits = 0;
    for (std::size_t i = from; i < to; ++i) {
      const unsigned kind = kBodyBytes[static_cast<unsigned char>(body[i])];
      kept &= kind;
      digits += kind & kUpperHexDigit;
    }
    if (kept == 0) return {false, 0};
    scan.hexDigits += digits;
  }
  return scan;
}

}  // namespace

EncryptedFileInfo inspectEncryptedFile(std::string_view file) {
  EncryptedFileInfo info;
  info.size = file.size();
  info.header = checkHeader(file);
  if (!info.header.valid()) return info;

  // The marker line starts with a blank, one before the marker.
  const auto markerIndex = static_cast<std::size_t>(info.header.marker - 1);
  std::string_view above = file.substr(0, markerIndex == 0 ? 0 : markerIndex - 1);
  if (above.ends_with(kLineEnd)) above.remove_suffix(kLineEnd.size());
  if (markerIndex > 1) info.message = std::string(above);
  info.messageHoldsHeaderText =
      info.header.firstMarker != info.header.marker || info.header.firstName < info.header.marker;

  const std::size_t bodyStart = std::min(markerIndex + kMarkerToBody, file.size());
  std::string_view body = file.substr(bodyStart);
  info.endPresent = body.ends_with(kEndItem);
  if (info.endPresent) body.remove_suffix(kEndItem.size());
  info.bodyBytes = body.size();
  if (body.empty()) return info;
  if (const BodyScan scan = scanBody(body); scan.printable) {
    info.form = BodyForm::Printable;
    info.hexDigits = scan.hexDigits;
  } else {
    info.form = BodyForm::Binary;
  }
  return info;
}

std::optional<Failure> wrongKeysProblem(std::string_view file, const KeySet& keys) {
  if (cipherBlockSizeProblem(keys)) return std::nullopt;
  const auto blockSize = static_cast<std::size_t>(keys.BlockSize);
  const EncryptedFileInfo info = inspectEncryptedFile(file);
  if (!headerAsWritten(file, info.header) || !info.endPresent) return std::nullopt;
  bool written = false;
  if (!keys.printable()) {
    written = info.bodyBytes % blockSize == 0;
  } else if (info.form == BodyForm::Binary) {
    return std::nullopt;
  } else {
    // The most blocks the digits hold; the fill after them must end on this line of 64.
    const std::size_t digits = info.hexDigits;
    const std::size_t blocks = digits / (2 * blockSize);
    written = digits == 0 || (digits % kDigitsPerLine == 0 && blocks > 0 &&
                              2 * blockSize * blocks + kDigitsPerLine > digits);
  }
  if (written) return std::nullopt;
  return Failure(FailureKind::WrongKeys,
                 "these keys make blocks of " + groupedDigits(blockSize) +
                     " bytes; this file's body is not made of such blocks: wrong key file?");
}

}  // namespace morv

#include "cipher/encrypted_file_info.h"

#include <algorithm>

#include "cipher/cipher_block_size.h"
#include "text/report_numbers.h"

namespace morv {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kEndItem = " \r\n";
// From the marker to the body: the marker line's rest, the identification line and the body's
// leading blank ("({*})" CR LF " Morvathelin" CR LF " ").
constexpr std::size_t kMarkerToBody = 22;

bool isUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The tail fill completes a printable body's last line of digits.
constexpr std::size_t kDigitsPerLine = 64;

bool keptInPrintableForm(char c) {
  return isUpperHexDigit(c) || c == ' ' || c == '\r' || c == '\n';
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
  if (std::all_of(body.begin(), body.end(), keptInPrintableForm)) {
    info.form = BodyForm::Printable;
    info.hexDigits =
        static_cast<std::size_t>(std::count_if(body.begin(), body.end(), isUpperHexDigit));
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

#include "cipher/encrypted_file_info.h"

#include <algorithm>

namespace morv {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kEndItem = " \r\n";
// From the marker to the body: the marker line's rest, the identification line and the body's
// leading blank ("({*})" CR LF " Morvathelin" CR LF " ").
constexpr std::size_t kMarkerToBody = 22;

bool isUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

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

}  // namespace morv

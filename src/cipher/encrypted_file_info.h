#pragma once
// A look inside an encrypted file without its keys: what the header check finds, the clear
// message line above the header, the kind and length of the body, the end item and the size.
// None of it needs the keys, so it tells a user what a file is before a key set is tried on it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cipher/encrypted_file.h"

namespace morv {

enum class BodyForm {
  Empty,      // nothing between the body's leading blank and the end item
  Printable,  // hexadecimal digits "0" to "9" and "A" to "F", blanks and line ends only
  Binary,     // anything else
};

struct EncryptedFileInfo {
  HeaderCheck header;  // header.valid(): the file is of this format; the rest holds only then
  // The bytes above the marker line, without the CR LF that ends them: the message line the
  // writer put there. Nothing when the marker line is the first line.
  std::optional<std::string> message;
  // The message line holds the marker or the identification's name as well, which a reader that
  // takes their first places for the header would be misled by.
  bool messageHoldsHeaderText = false;
  BodyForm form = BodyForm::Empty;
  std::size_t bodyBytes = 0;  // from the body's first byte up to the end item (or the file's end)
  std::size_t hexDigits = 0;  // in a printable body: its digits, two for each enciphered unit
  bool endPresent = false;    // the file ends with the end item, a blank and CR LF
  std::size_t size = 0;       // the file's length in bytes

  bool withinSizeLimit() const { return size <= kEncryptedFileMaxBytes; }
};

EncryptedFileInfo inspectEncryptedFile(std::string_view file);

}  // namespace morv

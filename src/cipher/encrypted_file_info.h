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
#include "common/failure.h"
#include "keys/key_set.h"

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

// Why the file's body proves that these keys did not write it (WrongKeys: "these keys make blocks
// of B bytes; this file's body is not made of such blocks: wrong key file?"), or nothing. The
// format has no check value, so only the body's length can tell:
// - binary keys write BlockSize bytes a block;
// - printable keys write two digits a byte and fill the last line up to 64 digits, so n blocks
//   make 64 x ceil(2 x BlockSize x n / 64) digits: a body of fewer digits than one block, or of
//   a count that the fill of no block count ends on (from BlockSize 33 on there are such), is
//   none of theirs.
// Keys whose blocks could make the body pass: keys that differ from the right ones only in the
// generator keys or Begin are never told, nor a body cut or lengthened by whole blocks. Nothing
// either for what other checks refuse: no header as the writer writes it, no end line, or a
// binary body for printable keys.
std::optional<Failure> wrongKeysProblem(std::string_view file, const KeySet& keys);

}  // namespace morv

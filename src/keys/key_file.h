#pragma once
// The key file: 13 lines ended by CR LF (LF alone is read too). Line 1 is a comment; lines 2 to 13
// are quoted-item lines of a 14-character label and the value of M, O, R, B, D, X, Y, Z, Begin,
// Block Size (numbers in their number text without the sign blank), Printable and Bits (quoted
// texts).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "common/secret_text.h"
#include "keys/key_set.h"

namespace morv {

// A key file is 13 short lines; a file larger than this is refused. Readers take at most
// kKeyFileReadBytes, one byte more, so that a huge file picked by mistake is not read whole and
// yet is told apart from one that ends early.
inline constexpr std::size_t kKeyFileMaxBytes = 64 * 1024;
inline constexpr std::size_t kKeyFileReadBytes = kKeyFileMaxBytes + 1;

struct KeyFileContents {
  std::string comment;
  KeySet keys;  // BitsPerBlock is not stored: it is derived when the keys are accepted
};

// How a message names a key of a key file ("M" to "Z", "Begin", "Block Size", "Printable",
// "Bits"): by the key and its line, "key M (line 2)", "Begin (line 10)"; Block Size, Printable and
// Bits with `valueText` too, "Block Size 2000 (line 11)". The values of the generator keys and of
// Begin are the secret a key file keeps, and no message shows them; Block Size, Printable and Bits
// shape every encrypted file, which shows them to whoever holds one.
std::string keyNamed(std::string_view key, std::string_view valueText = {});

// The file's bytes for a comment and a key set. Numbers are written as their number text, except
// where that would not read back as the same double (next to the largest one, whose 15-digit
// rounding is beyond the range): there as the shortest digits that give the key back exactly.
SecretText formatKeyFile(std::string_view comment, const KeySet& keys);

// Reads a key file the way the program always has: labels are skipped without being compared, a
// number item that does not start with a number gives 0, characters after a number's leading
// part are ignored, and texts are taken as they stand. Throws a Failure when there are more than
// kKeyFileMaxBytes bytes (TooLarge), when they end before every item has been read
// (InputPastEnd), or when a number is beyond the range of a double (Overflow, naming the key as
// keyNamed does: "key X (line 7): beyond the range of a double: Overflow").
KeyFileContents parseKeyFile(std::string_view bytes);

// What keeps the bytes from being a key file laid out as the program writes one (NotAKeyFile),
// in words for the user that name the line and what it should hold but quote nothing of the file,
// which may hold keys anywhere: "line 2 (key M) has no label and comma before its value; expected a
// label and a value such as "Key   M     = ",1000003", "line 13 (Bits) is missing; ...", "it is
// empty". Nothing when they are laid out so: a comment line,
// then on each of the next twelve lines a label (quoted, or bare up to the comma; not compared
// with the labels the program writes), a comma and one value, a number on lines 2 to 11 and a
// text on lines 12 and 13, with blanks around them; then nothing but blank lines. Lines end in
// CR LF or LF; a CR anywhere else stands only in a quoted text, since the reader ends the
// other items and the comment at one.
std::optional<Failure> keyFileLayoutProblem(std::string_view bytes);

// The lines of the bytes as the layout check takes them: ended by LF (one CR before it dropped),
// a last line without an end counted too.
std::vector<std::string_view> keyFileLines(std::string_view bytes);

// Reads a key file as parseKeyFile does after refusing, with a Failure "not a key file: " and the
// problem, bytes that keyFileLayoutProblem finds are not one: for the readers that take a file
// the user names, where a text file picked by mistake must not load as keys of 0.
KeyFileContents parseLaidOutKeyFile(std::string_view bytes);

}  // namespace morv

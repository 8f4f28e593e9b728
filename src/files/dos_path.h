#pragma once
// The grammar of file names as users type them on a DOS machine: an optional drive text ("C:"),
// then a path whose parts are split by backslashes or slashes. It only reads the text; which
// drives exist and what the parts name is for the drives to find out.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morv {

struct DosPath {
  // The drive letter typed in front of the path, upper case when it is a letter (any other
  // character is kept as typed, for the drives to refuse); nothing for the current drive.
  std::optional<char> drive;
  // The folders down from the drive root and, last, the file, in the bytes they were typed in.
  // Every drive's current directory is its root, so a leading separator changes nothing; "." and
  // empty parts are dropped and ".." takes the part before it away, staying at the root when there
  // is none, as it does on DOS. Never empty.
  std::vector<std::string> parts;
};

// Splits a typed name. Throws Failure("Bad file name") for an empty name, a control code or one
// of * ? " < > |, a colon anywhere but after a drive letter (a drive text typed twice, as in
// "A:C:X", included), and a name that leaves nothing but the root, which is a folder, not a file.
DosPath parseDosPath(std::string_view typed);

// The drive of a drive text: one character and a colon ("c:" gives 'C', as above); nothing for a
// text of any other form.
std::optional<char> parseDriveText(std::string_view text);

}  // namespace morv

#pragma once
// The character set the user's locale gives the terminal.

namespace morv {

// Whether the locale of the environment (LC_ALL, LC_CTYPE, LANG) has UTF-8 as its character set.
// A locale that is not installed counts as the C locale, which is not UTF-8. Reads the locale
// without making it the program's own, so no other call changes.
bool hostCharsetIsUtf8();

}  // namespace morv

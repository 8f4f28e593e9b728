#pragma once
// File names as messages show them. A name, typed by the user or read from a folder, may hold any
// byte but NUL; printed as it is, a newline in it could forge a line of the report
// ("... 9 of 9 files decrypted") and an escape sequence could drive the terminal. So a name that
// holds such a thing is shown quoted, as a shell word that gives the name back.
//
// The grammar of what shownName returns, for a name N:
//
//   plain:  N itself, when N is well-formed UTF-8 and holds no character for which
//           unsafeToShow is true. Blanks, quotes, '$' and the like stay as they are: a
//           message ends a name with ": ", so a blank in it misleads no one, and the names users
//           see most stay as they typed them.
//   quoted: otherwise a shell word that writes the name's bytes in order, in runs of two
//           kinds: quoted runs '...' of safe characters, and escaped runs $'...' of escapes.
//           An escape stands for one byte: \a \b \t \n \v \f \r for those seven controls,
//           else a backslash and three octal digits (\033 for Escape, \377). Each byte of an
//           unsafe character, and each byte that is not part of well-formed UTF-8, is escaped;
//           a quote of the name is \' outside both kinds of run. Exactly:
//             - the word starts with ' (a quoted run is open);
//             - a safe character but a quote joins the open quoted run; if an escaped run is
//               open, '' closes it and opens a quoted run first;
//             - an escaped byte joins the open escaped run; if a quoted run is open, '$' closes
//               it and opens an escaped run first;
//             - a quote is '\'' : the open run closes, \' is the quote, a quoted run opens;
//             - at the end, ' closes the open run.
//           So "evil\nx.enc" is 'evil'$'\n''x.enc', "\n" is ''$'\n', "it's\n" is
//           'it'\''s'$'\n', "\x1b[31m" is ''$'\033''[31m'.
//
// That is the form of GNU ls --quoting-style=shell-escape in a UTF-8 locale, with two departures:
// the format characters are escaped (GNU 9.1 shows them, yet the zero-width ones make a name
// look like another and the bidirectional controls can make a line read in an order other than
// its bytes'), and a name holding a quote before its first escape has no stray '' at its start
// (GNU 9.1 writes '''it'\''s'$'\n', and for some such names a word that does not give the name
// back). The quoted form is ASCII but for the safe characters it keeps.

#include <string>
#include <string_view>

namespace morv {

// True for the code points a name must not bring to a terminal as they are: the C0 controls, DEL
// and the C1 controls (U+0080 to U+009F, CSI among them), the line and paragraph separators
// U+2028 and U+2029, and the format characters (Unicode's general category Cf), which show
// nothing or change how the rest of the line shows: the zero-width space, joiners and direction
// marks (U+200B to U+200F), the bidirectional embeddings, overrides and isolates (U+202A to
// U+202E, U+2066 to U+2069), the word joiner and invisible operators (U+2060 to U+2064), the
// byte order mark U+FEFF, the soft hyphen U+00AD, the tags (U+E0001, U+E0020 to U+E007F) and
// the others.
bool unsafeToShow(char32_t codePoint);

// The name as messages show it: itself when plain, else quoted (the grammar above).
std::string shownName(std::string_view name);

}  // namespace morv

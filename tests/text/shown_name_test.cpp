#include "text/shown_name.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace morv {
namespace {

const struct {
  std::string name;
  std::string shown;
} kNames[] = {
    {"plain.enc", "plain.enc"},
    {"a b.enc", "a b.enc"},
    {"it's $HOME \\ \"x\"", "it's $HOME \\ \"x\""},
    {"caf\u00e9 \u65e5\u672c.enc", "caf\u00e9 \u65e5\u672c.enc"},
    {"", ""},
    {"evil\nx.enc", "'evil'$'\\n''x.enc'"},
    {"\n", "''$'\\n'"},
    {"x.enc\n", "'x.enc'$'\\n'"},
    {"\x1b[31mred", "''$'\\033''[31mred'"},
    {"\t\r\x01\x7f", "''$'\\t\\r\\001\\177'"},
    {"a\a\b\f\v", "'a'$'\\a\\b\\f\\v'"},
    {"bad\xff", "'bad'$'\\377'"},
    // A sequence cut short is escaped byte by byte, and what follows it is a character again.
    {"\xe6\x97x", "''$'\\346\\227''x'"},
    {"\xc3\xa9\n", "'\xc3\xa9'$'\\n'"},
    // U+009B, the one-byte CSI, written in UTF-8.
    {"\xc2\x9b", "''$'\\302\\233'"},
    // U+202E and U+2066 would show the rest of a line in another order; U+2028 ends a line.
    {"a\u202eb", "'a'$'\\342\\200\\256''b'"},
    {"a\u2066b", "'a'$'\\342\\201\\246''b'"},
    {"a\u2028b", "'a'$'\\342\\200\\250''b'"},
    // Format characters show nothing, or change how what follows shows: the zero-width space, the
    // soft hyphen, the byte order mark, the word joiner, a direction mark, a tag (four bytes).
    {"a\u200bb", "'a'$'\\342\\200\\213''b'"},
    {"a\u00adb", "'a'$'\\302\\255''b'"},
    {"\ufeffa", "''$'\\357\\273\\277''a'"},
    {"a\u2060", "'a'$'\\342\\201\\240'"},
    {"a\u200fb", "'a'$'\\342\\200\\217''b'"},
    {"a\U000E0041", "'a'$'\\363\\240\\201\\201'"},
    // Their neighbours are characters that show: a hair space, a hyphen, a not sign, U+2065 (no
    // character yet), U+FFF8 (none either) before the annotation characters.
    {"a\u200ab\u2010c\u00acd\u2065e\ufff8f", "a\u200ab\u2010c\u00acd\u2065e\ufff8f"},
    {"it's\n", "'it'\\''s'$'\\n'"},
    {"'\n", "''\\'''$'\\n'"},
    {"\n'", "''$'\\n'\\'''"},
    {"a\n'b", "'a'$'\\n'\\''b'"},
};

TEST(ShownName, NamesWithoutControlsStayAndTheOthersAreQuotedForTheShell) {
  for (const auto& c : kNames) EXPECT_EQ(shownName(c.name), c.shown) << c.name;
}

// What the quoting promises: the shell reads the shown word back as the name, byte for byte.
TEST(ShownName, TheShellReadsEveryQuotedNameBackAsTheName) {
  for (const auto& c : kNames) {
    if (c.shown == c.name) continue;
    SCOPED_TRACE(c.shown);
    ASSERT_EQ(::setenv("MORV_SHOWN", c.shown.c_str(), 1), 0);
    FILE* shell = ::popen("bash -c 'eval \"printf %s $MORV_SHOWN\"'", "r");
    ASSERT_NE(shell, nullptr);
    std::string read;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;)
      read.append(buffer, n);
    EXPECT_EQ(::pclose(shell), 0);
    EXPECT_EQ(read, c.name);
  }
  ::unsetenv("MORV_SHOWN");
}

}  // namespace
}  // namespace morv

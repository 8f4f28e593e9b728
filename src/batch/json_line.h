#pragma once
// The JSON that the batch tool writes for scripts (info --json, analyze --json): each report
// built as a nlohmann::ordered_json, whose objects keep their keys in the order they were set
// (the order the manual page gives), and written on a line of its own by jsonLine alone.

#include <nlohmann/json.hpp>
#include <string>

namespace morv {

using Json = nlohmann::ordered_json;

// `value` as one line of JSON and its line end. Strings hold UTF-8 (a byte that is not part of
// well-formed UTF-8 becomes U+FFFD: see withStrayBytesReplaced for a name's). A name or a message
// must not bring a control to the terminal the line is shown on, and the line must still give the
// text back: so every control is a \u escape (\u000a, not \n), as is every character for which
// unsafeToShow is true, and U+FFFD, the mark of lost bytes, so that it shows alike in every
// locale. With `asciiOnly`, for an output that is not UTF-8, every character beyond ASCII is an
// escape too. Numbers are as the library writes them: integers in digits, a double in the
// shortest digits that give it back (see jsonNumber).
std::string jsonLine(const Json& value, bool asciiOnly);

// A double as the reports give it: a whole number (a count the generator's core keeps in a
// double, a p-value of 0) as its digits, where the library would write a double as 9.0; any
// other value as the double it is. Only below 2^53 is every whole double an exact count.
Json jsonNumber(double value);

}  // namespace morv

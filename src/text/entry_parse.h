#pragma once
// Parsing of typed lines into a number or a text item, as the prompts and the key file read them.

#include <string>
#include <string_view>

namespace morv {

enum class EntryOutcome { Value, EntryRedo, EntryOverflow };

struct NumberEntry {
  EntryOutcome outcome = EntryOutcome::Value;
  double value = 0;
};

struct TextEntry {
  EntryOutcome outcome = EntryOutcome::Value;  // Value or EntryRedo
  std::string text;
};

// A typed number: blanks and tabs anywhere are ignored, letters in either case; an optional sign,
// digits with an optional point, an optional E or D exponent; &H hexadecimal and &O octal whole
// numbers. An empty line is 0, and so is a sign or a point without digits; an exponent letter
// without digits after it adds nothing ("1e" is 1), but one without digits or a point before it is
// no number ("e5"). Anything else after the number is EntryRedo; a number beyond the range of a
// double is EntryOverflow, one below the smallest double reads as 0, never as a negative zero.
NumberEntry ParseNumberEntry(std::string_view line);

// A typed text item: leading blanks and tabs dropped; a quoted text is what stands between the
// quotes (only blanks may follow); otherwise the rest of the line without trailing blanks, in
// which a comma is EntryRedo.
TextEntry ParseTextEntry(std::string_view line);

// The number at the start of an item read from a file: the same number reading as
// ParseNumberEntry, but characters after the number's leading part are ignored and an item that
// does not start with a number gives 0. A number beyond the range of a double throws an
// "Overflow" Failure.
double parseLeadingNumber(std::string_view item);

}  // namespace morv

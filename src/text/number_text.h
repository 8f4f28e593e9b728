#pragma once
// The text form in which the program shows a number on the screen or writes it to a text file,
// and the formatted fields of fixed width used by reports and stream files.

#include <string>

namespace morv {

// The number's text: a sign position (a blank, or "-"), then at most 15 significant digits in the
// plain form (".5", "1000", ".000000000000001") or, beyond it, the scientific form with a D
// exponent ("1D+15", "1.5D-15", "1D+300"). Zero is " 0".
std::string NumberText(double value);

// The number as it is printed: its text followed by one blank, so 1000 prints as " 1000 ".
std::string numberPrintForm(double value);

// The number's text without the blank of the sign position: what files and reports write, where
// a positive value has nothing before it and a negative one starts with its minus sign.
std::string numberTextBare(double value);

// The same for a single-precision value: 7 significant digits and the letter E.
std::string numberTextSingle(float value);

// A right-aligned formatted field with `integerDigits` positions before the point and `decimals`
// after it (no point when `decimals` is 0). The value is taken to 16 significant digits, then
// rounded half up at the last decimal. A value below 1 shows a 0 before the point when there is
// room for it; a minus sign takes a digit position. A value that needs more positions than the
// field has is written whole with "%" in front. A negative value keeps its "-" even when it rounds
// to zero in the field.
std::string formatField(double value, int integerDigits, int decimals);

}  // namespace morv

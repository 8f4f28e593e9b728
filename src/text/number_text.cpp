#include "text/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace morv {

namespace {

// The correctly rounded significant digits of a positive finite magnitude. The program rounds
// twice: first correctly to one digit more than it shows, then half up on that extra digit.
struct Digits {
  char text[24];  // d1..dn, no point; only the first `count` are meaningful
  int count = 0;
  int exponent = 0;  // the power of ten of d1
};

template <typename Real>
Digits correctlyRounded(Real magnitude, int significant) {
  char buffer[48];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                    std::chars_format::scientific, significant - 1);
  // The scientific form is "d.ddd...e+XX" (no point when only one digit is asked for).
  Digits digits;
  const char* p = buffer;
  for (; p != result.ptr && *p != 'e'; ++p) {
    if (*p != '.') digits.text[digits.count++] = *p;
  }
  int exponent = 0;
  // from_chars does not take a leading '+'.
  const char* exponentBegin = p + 1;
  if (exponentBegin != result.ptr && *exponentBegin == '+') ++exponentBegin;
  std::from_chars(exponentBegin, result.ptr, exponent);
  digits.exponent = exponent;
  return digits;
}

// Rounds the digit string half up to `keep` digits, where the carry through a run of 9s leaves a
// single 1 one power of ten higher, then drops trailing zeros.
void roundHalfUp(Digits& digits, int keep) {
  if (digits.count > keep) {
    const bool up = digits.text[keep] >= '5';
    digits.count = keep;
    int i = keep - 1;
    if (up) {
      while (i >= 0 && digits.text[i] == '9') digits.text[i--] = '0';
      if (i >= 0) {
        ++digits.text[i];
      } else {
        digits.text[0] = '1';
        digits.count = 1;
        ++digits.exponent;
      }
    }
  }
  while (digits.count > 1 && digits.text[digits.count - 1] == '0') --digits.count;
}

// Lays out the rounded digits in the plain or the scientific form after the sign position.
// `limit` is the precision (15 or 7): beyond `limit` integer digits, or with the last digit below
// the power -limit, the plain form would show digits the value does not have.
void appendShaped(std::string& out, const Digits& digits, int limit, char exponentLetter) {
  const int n = digits.count;
  const int integerCount = digits.exponent + 1;  // n + e in the usual notation
  const int lastPower = integerCount - n;
  if (lastPower < -limit || integerCount > limit) {
    out.push_back(digits.text[0]);
    if (n > 1) {
      out.push_back('.');
      out.append(digits.text + 1, digits.text + n);
    }
    out.push_back(exponentLetter);
    out.push_back(digits.exponent < 0 ? '-' : '+');
    const int shown = std::abs(digits.exponent);
    if (shown < 10) out.push_back('0');
    char buffer[8];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, shown);
    out.append(buffer, result.ptr);
    return;
  }
  if (integerCount <= 0) {
    out.push_back('.');
    out.append(static_cast<std::size_t>(-integerCount), '0');
    out.append(digits.text, digits.text + n);
    return;
  }
  const int whole = std::min(n, integerCount);
  out.append(digits.text, digits.text + whole);
  out.append(static_cast<std::size_t>(integerCount - whole), '0');
  if (n > integerCount) {
    out.push_back('.');
    out.append(digits.text + integerCount, digits.text + n);
  }
}

template <typename Real>
std::string shapedText(Real value, int limit, char exponentLetter) {
  std::string out;
  out.reserve(24);
  if (std::isnan(value)) return " NaN";
  out.push_back(std::signbit(value) && value != 0 ? '-' : ' ');
  if (value == 0) {
    out.push_back('0');
    return out;
  }
  // An infinity cannot come out of the program's arithmetic (overflow fails first); showing the
  // largest finite magnitude keeps the text readable should one ever get here.
  const Real magnitude = std::isinf(value) ? std::numeric_limits<Real>::max() : std::fabs(value);
  Digits digits = correctlyRounded(magnitude, limit + 1);
  roundHalfUp(digits, limit);
  appendShaped(out, digits, limit, exponentLetter);
  return out;
}

}  // namespace

std::string NumberText(double value) {
  // The running displays show counts many times a second: whole numbers of up to 15 digits are
  // exact in a double and are their own digits, with nothing to round.
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    char buffer[24];
    buffer[0] = value < 0 ? '-' : ' ';
    const auto whole = static_cast<std::int64_t>(std::fabs(value));
    const auto result = std::to_chars(buffer + 1, buffer + sizeof buffer, whole);
    return std::string(buffer, result.ptr);
  }
  return shapedText(value, 15, 'D');
}

std::string numberTextSingle(float value) { return shapedText(value, 7, 'E'); }

namespace {

// Adds one unit at the last digit of a string of decimal digits (an empty string is zero).
void incrementDigits(std::string& digits) {
  auto it = digits.rbegin();
  for (; it != digits.rend() && *it == '9'; ++it) *it = '0';
  if (it == digits.rend()) {
    digits.insert(digits.begin(), '1');
  } else {
    ++*it;
  }
}

// The magnitude as a whole number of units of 10^-decimals, without leading zeros (empty for
// zero): 16 correctly rounded digits, then rounded half up at the unit.
std::string roundedUnits(double magnitude, int decimals) {
  std::string units;
  if (magnitude == 0) return units;
  // A whole number below 10^15 is its own 16 significant digits, with nothing to round: the
  // counters and integer fields of a stream file skip the decimal conversion.
  if (magnitude < 1e15 && magnitude == std::trunc(magnitude)) {
    char buffer[24];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(magnitude));
    units.assign(buffer, result.ptr);
    units.append(static_cast<std::size_t>(decimals), '0');
    return units;
  }
  const Digits digits = correctlyRounded(magnitude, 16);
  // How many of the digits reach down to the field's last decimal; long long because a huge
  // `decimals` must not overflow the sum.
  const long long kept = static_cast<long long>(digits.exponent) + 1 + decimals;
  if (kept < 0) return units;  // the first digit lies below the first dropped position
  if (kept == 0) {             // the first digit is the first dropped one
    if (digits.text[0] >= '5') units.assign(1, '1');
    return units;
  }
  const auto keptCount = static_cast<std::size_t>(kept);
  if (keptCount >= static_cast<std::size_t>(digits.count)) {
    units.reserve(keptCount);
    units.assign(digits.text, digits.text + digits.count);
    units.append(keptCount - static_cast<std::size_t>(digits.count), '0');
    return units;
  }
  units.assign(digits.text, digits.text + keptCount);
  if (digits.text[keptCount] >= '5') incrementDigits(units);
  return units;
}

}  // namespace

std::string formatField(double value, int integerDigits, int decimals) {
  integerDigits = std::max(integerDigits, 0);
  decimals = std::max(decimals, 0);
  if (std::isnan(value)) return "%NaN";
  const bool negative = value < 0;
  const double magnitude =
      std::isinf(value) ? std::numeric_limits<double>::max() : std::fabs(value);
  const std::string units = roundedUnits(magnitude, decimals);

  const auto decimalCount = static_cast<std::size_t>(decimals);
  std::string whole;
  std::string fraction(decimalCount, '0');
  if (units.size() > decimalCount) {
    whole = units.substr(0, units.size() - decimalCount);
    fraction = units.substr(units.size() - decimalCount);
  } else {
    fraction.replace(decimalCount - units.size(), units.size(), units);
  }
  const auto width = static_cast<std::size_t>(integerDigits);
  const std::size_t sign = negative ? 1 : 0;
  // A field without decimals must still show a digit; with decimals the 0 before the point is
  // shown only when a position is left for it.
  if (whole.empty() && (decimals == 0 || whole.size() + sign < width)) whole.assign(1, '0');

  std::string out;
  const bool fits = whole.size() + sign <= width;
  if (fits) {
    out.assign(width - whole.size() - sign, ' ');
  } else {
    out.push_back('%');
  }
  if (negative) out.push_back('-');
  out += whole;
  if (decimals > 0) {
    out.push_back('.');
    out += fraction;
  }
  return out;
}

std::string numberPrintForm(double value) {
  std::string text = NumberText(value);
  text += ' ';
  return text;
}

std::string numberTextBare(double value) {
  std::string text = NumberText(value);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

}  // namespace morv

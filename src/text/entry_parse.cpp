#include "text/entry_parse.h"

#include <charconv>
#include <cstdint>
#include <system_error>

#include "common/ascii.h"
#include "common/failure.h"

namespace morv {

namespace {

enum class ScanKind { NoNumber, Number, Overflow };

// The number read from the start of a line, and where its reading stopped.
struct Scan {
  ScanKind kind = ScanKind::NoNumber;
  double value = 0;
  std::size_t end = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }

std::string withoutBlanks(std::string_view line) {
  std::string compact;
  compact.reserve(line.size());
  for (const char c : line) {
    if (c != ' ' && c != '\t') compact.push_back(c);
  }
  return compact;
}

// A zero read with a minus sign is still zero: a negative zero would only leak into the keys'
// arithmetic as a surprise.
double withSign(double magnitude, bool negative) {
  if (magnitude == 0) return 0;
  return negative ? -magnitude : magnitude;
}

// Octal digits regrouped as hexadecimal ones, so that one correctly rounding conversion serves
// both bases.
std::string octalAsHex(std::string_view octal) {
  std::string bits;
  bits.reserve(octal.size() * 3 + 3);
  for (const char c : octal) {
    const int digit = c - '0';
    for (int shift = 2; shift >= 0; --shift) bits.push_back((digit >> shift) & 1 ? '1' : '0');
  }
  bits.insert(0, (4 - bits.size() % 4) % 4, '0');
  std::string hex;
  hex.reserve(bits.size() / 4);
  for (std::size_t i = 0; i < bits.size(); i += 4) {
    const int nibble = (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 +
                       (bits[i + 3] - '0');
    hex.push_back("0123456789abcdef"[nibble]);
  }
  return hex;
}

// &H or &O digits from `pos` (just after the letter). Without digits there is no number.
Scan scanRadix(const std::string& s, std::size_t pos, bool negative, bool hexadecimal) {
  const std::size_t begin = pos;
  while (pos < s.size() && (hexadecimal ? isHexDigit(s[pos]) : isOctalDigit(s[pos]))) ++pos;
  if (pos == begin) return {};
  const std::string_view typed(s.data() + begin, pos - begin);
  const std::string hex = hexadecimal ? std::string(typed) : octalAsHex(typed);
  double magnitude = 0;
  // Whole hexadecimal digits with no point or exponent are read by the hexadecimal float format
  // as the whole number they spell, rounded to the nearest double.
  const auto result =
      std::from_chars(hex.data(), hex.data() + hex.size(), magnitude, std::chars_format::hex);
  if (result.ec == std::errc::result_out_of_range) return {ScanKind::Overflow, 0, pos};
  return {ScanKind::Number, withSign(magnitude, negative), pos};
}

// The exponent's digits, saturated far beyond any double's range so that no count of digits can
// overflow it.
long long readExponent(const std::string& s, std::size_t& pos) {
  constexpr long long kSaturation = 1'000'000'000;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
  long long exponent = 0;
  for (; pos < s.size() && isDigit(s[pos]); ++pos) {
    if (exponent < kSaturation) exponent = exponent * 10 + (s[pos] - '0');
  }
  return negative ? -exponent : exponent;
}

// The power of ten just above the first significant digit of digits `whole`.`fraction` times
// 10^exponent; only its sign matters, to tell an overflow from an underflow.
long long orderOfMagnitude(std::string_view whole, std::string_view fraction, long long exponent) {
  const std::size_t first = whole.find_first_not_of('0');
  if (first != std::string_view::npos) {
    return static_cast<long long>(whole.size() - first) + exponent;
  }
  return exponent - static_cast<long long>(fraction.find_first_not_of('0'));
}

// Digits with an optional point and an optional E or D exponent from `pos` (just after any sign).
// A sign or a point without digits reads as 0; an exponent needs digits or a point before it.
Scan scanDecimal(const std::string& s, std::size_t pos, bool negative, bool hadSign) {
  const std::size_t wholeBegin = pos;
  while (pos < s.size() && isDigit(s[pos])) ++pos;
  const std::string_view whole(s.data() + wholeBegin, pos - wholeBegin);
  std::string_view fraction;
  bool point = false;
  if (pos < s.size() && s[pos] == '.') {
    point = true;
    const std::size_t fractionBegin = ++pos;
    while (pos < s.size() && isDigit(s[pos])) ++pos;
    fraction = std::string_view(s.data() + fractionBegin, pos - fractionBegin);
  }
  if (whole.empty() && !point) {
    if (!hadSign) return {};
    return {ScanKind::Number, 0, pos};
  }
  long long exponent = 0;
  if (pos < s.size() && (asciiUpper(s[pos]) == 'E' || asciiUpper(s[pos]) == 'D')) {
    ++pos;
    exponent = readExponent(s, pos);
  }
  if (whole.empty() && fraction.empty()) return {ScanKind::Number, 0, pos};

  std::string text;
  text.reserve(whole.size() + fraction.size() + 16);
  text.append(whole.empty() ? std::string_view("0") : whole);
  text.push_back('.');
  text.append(fraction);
  text.push_back('e');
  char buffer[24];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, exponent);
  text.append(buffer, written.ptr);

  double magnitude = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (result.ec == std::errc::result_out_of_range) {
    // Out of range both ways: beyond the largest double is an overflow, below the smallest
    // the nearest double is zero.
    if (orderOfMagnitude(whole, fraction, exponent) > 0) return {ScanKind::Overflow, 0, pos};
    magnitude = 0;
  }
  return {ScanKind::Number, withSign(magnitude, negative), pos};
}

// Reads the number at the start of a line whose blanks and tabs have been removed.
Scan scanNumber(const std::string& s) {
  std::size_t pos = 0;
  bool negative = false;
  bool hadSign = false;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    negative = s[pos] == '-';
    hadSign = true;
    ++pos;
  }
  if (pos + 1 < s.size() && s[pos] == '&') {
    const char radix = asciiUpper(s[pos + 1]);
    if (radix == 'H' || radix == 'O') return scanRadix(s, pos + 2, negative, radix == 'H');
  }
  return scanDecimal(s, pos, negative, hadSign);
}

}  // namespace

NumberEntry ParseNumberEntry(std::string_view line) {
  const std::string compact = withoutBlanks(line);
  if (compact.empty()) return {};
  const Scan scan = scanNumber(compact);
  if (scan.kind == ScanKind::NoNumber || scan.end != compact.size()) {
    return {EntryOutcome::EntryRedo, 0};
  }
  if (scan.kind == ScanKind::Overflow) return {EntryOutcome::EntryOverflow, 0};
  return {EntryOutcome::Value, scan.value};
}

TextEntry ParseTextEntry(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  line.remove_prefix(start);
  if (line.front() == '"') {
    line.remove_prefix(1);
    const std::size_t close = line.find('"');
    // An unclosed quote runs to the end of the line.
    if (close == std::string_view::npos) return {EntryOutcome::Value, std::string(line)};
    if (line.find_first_not_of(' ', close + 1) != std::string_view::npos) {
      return {EntryOutcome::EntryRedo, {}};
    }
    return {EntryOutcome::Value, std::string(line.substr(0, close))};
  }
  const std::size_t last = line.find_last_not_of(' ');
  line = line.substr(0, last + 1);
  if (line.find(',') != std::string_view::npos) return {EntryOutcome::EntryRedo, {}};
  return {EntryOutcome::Value, std::string(line)};
}

double parseLeadingNumber(std::string_view item) {
  const Scan scan = scanNumber(withoutBlanks(item));
  if (scan.kind == ScanKind::Overflow) throw Failure(FailureKind::Overflow);
  return scan.value;
}

}  // namespace morv

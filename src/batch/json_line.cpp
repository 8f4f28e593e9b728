#include "batch/json_line.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "common/utf8.h"
#include "text/shown_name.h"

namespace morv {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// A code point as JSON escapes it, in the library's own form: \uXXXX in lowercase, a surrogate
// pair beyond the basic plane.
void appendEscape(std::string& out, char32_t code) {
  char escaped[16];
  if (code > 0xFFFF) {
    const char32_t offset = code - 0x10000;
    std::snprintf(escaped, sizeof escaped, "\\u%04x\\u%04x",
                  static_cast<unsigned>(0xD800 + (offset >> 10)),
                  static_cast<unsigned>(0xDC00 + (offset & 0x3FF)));
  } else {
    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code));
  }
  out += escaped;
}

// The control that a short escape's letter stands for, or 0 for a letter of no such escape.
char shortEscaped(char letter) {
  switch (letter) {
    case 'b': return '\b';
    case 't': return '\t';
    case 'n': return '\n';
    case 'f': return '\f';
    case 'r': return '\r';
    default: return 0;
  }
}

}  // namespace

std::string jsonLine(const Json& value, bool asciiOnly) {
  const std::string dumped =
      value.dump(-1, ' ', asciiOnly, nlohmann::ordered_json::error_handler_t::replace);
  // The library's text is JSON and well-formed UTF-8; what follows only writes some characters
  // of its strings in another form of the same string. It can tell them without parsing: outside
  // strings the library writes ASCII letters, digits and punctuation only, never a backslash,
  // DEL or a byte beyond ASCII, and inside them a backslash always begins an escape.
  std::string line;
  line.reserve(dumped.size() + 1);
  std::string_view rest = dumped;
  while (!rest.empty()) {
    if (rest.front() == '\\') {
      if (const char control = shortEscaped(rest[1])) {
        appendEscape(line, static_cast<unsigned char>(control));
      } else {
        line.append(rest.substr(0, 2));
      }
      rest.remove_prefix(2);
      continue;
    }
    const auto character = firstUtf8Character(rest);
    const std::size_t length = character ? character->length : 1;
    if (character &&
        (unsafeToShow(character->codePoint) || character->codePoint == kReplacementCharacter)) {
      appendEscape(line, character->codePoint);
    } else {
      line.append(rest.substr(0, length));
    }
    rest.remove_prefix(length);
  }
  return line + '\n';
}

Json jsonNumber(double value) {
  constexpr double kExactWhole = 0x1p53;
  if (std::fabs(value) < kExactWhole) {
    const auto whole = static_cast<std::int64_t>(value);
    if (static_cast<double>(whole) == value) return whole;
  }
  return value;
}

}  // namespace morv

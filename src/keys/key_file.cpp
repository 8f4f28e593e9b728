#include "keys/key_file.h"

#include <array>
#include <charconv>
#include <system_error>

#include "common/failure.h"
#include "text/entry_parse.h"
#include "text/number_text.h"

namespace morv {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

struct NumberLine {
  std::string_view label;
  std::string_view key;  // as keyValueName names it
  double KeySet::*field;
};

constexpr std::array<NumberLine, 10> kNumberLines = {{
    {"Key   M     = ", "M", &KeySet::M},
    {"Key   O     = ", "O", &KeySet::O},
    {"Key   R     = ", "R", &KeySet::R},
    {"Key   B     = ", "B", &KeySet::B},
    {"Key   D     = ", "D", &KeySet::D},
    {"Key   X     = ", "X", &KeySet::X},
    {"Key   Y     = ", "Y", &KeySet::Y},
    {"Key   Z     = ", "Z", &KeySet::Z},
    {"Begin       = ", "Begin", &KeySet::Begin},
    {"Block Size  = ", "Block Size", &KeySet::BlockSize},
}};

struct TextLine {
  std::string_view label;
  std::string KeySet::*field;
};

constexpr std::array<TextLine, 2> kTextLines = {{
    {"Printable   = ", &KeySet::Printable},
    {"Bits 7/8    = ", &KeySet::Bits},
}};

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A text item as the file holds it: quoted, unless it holds a quote, which would end the quoted
// item there. Such a text is written bare, which reads back whole: a text with a quote comes only
// from a bare item or a typed answer, so it has no comma, no line end and no blank at either end.
std::string savedText(std::string_view text) {
  return text.find('"') == std::string_view::npos ? quoted(text) : std::string(text);
}

// A key as the file holds it: its number text, unless that text does not read back. Next to the
// largest double the rounding to 15 digits passes it (1.79769313486232D+308 is beyond the range),
// so such a key is written with the shortest digits that give it back exactly.
std::string keyText(double value) {
  std::string text = NumberTextBare(value);
  if (ParseNumberEntry(text).outcome == EntryOutcome::Value) return text;
  char digits[32];
  const auto written =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific);
  text.assign(digits, written.ptr);
  text[text.find('e')] = 'D';
  return text;
}

// Reads items the way the key file was always read: items are separated by commas and line ends,
// a quoted item runs to its closing quote, and leading blanks are skipped.
class ItemReader final {
 public:
  explicit ItemReader(std::string_view bytes) : bytes_(bytes) {}

  std::string wholeLine() {
    if (atEnd()) throw pastEnd();
    const std::size_t start = position_;
    while (!atEnd() && !isLineEnd(peek())) ++position_;
    std::string line(bytes_.substr(start, position_ - start));
    skipLineEnd();
    return line;
  }

  std::string textItem() {
    skipSeparatingBlanks();
    if (atEnd()) throw pastEnd();
    std::string text;
    if (peek() == '"') {
      ++position_;
      const std::size_t start = position_;
      while (!atEnd() && peek() != '"') ++position_;
      text = std::string(bytes_.substr(start, position_ - start));
      if (!atEnd()) ++position_;
    } else {
      const std::size_t start = position_;
      while (!atEnd() && peek() != ',' && !isLineEnd(peek())) ++position_;
      text = std::string(bytes_.substr(start, position_ - start));
      text.erase(text.find_last_not_of(' ') + 1);
    }
    skipToNextItem();
    return text;
  }

  // A number beyond the range of a double fails naming `key` and the item as it stands.
  double numberItem(std::string_view key) {
    skipSeparatingBlanks();
    if (atEnd()) throw pastEnd();
    const std::size_t start = position_;
    while (!atEnd() && peek() != ' ' && peek() != ',' && !isLineEnd(peek())) ++position_;
    const std::string_view item = bytes_.substr(start, position_ - start);
    double value = 0;
    try {
      value = ParseLeadingNumber(item);
    } catch (const Failure& failure) {
      throw Failure(keyValueName(key, item) + ": " + failure.what());
    }
    skipToNextItem();
    return value;
  }

 private:
  static bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
  static Failure pastEnd() { return Failure("Input past end of file"); }
  bool atEnd() const { return position_ >= bytes_.size(); }
  char peek() const { return bytes_[position_]; }

  void skipLineEnd() {
    if (!atEnd() && peek() == '\r') ++position_;
    if (!atEnd() && peek() == '\n') ++position_;
  }

  void skipSeparatingBlanks() {
    while (!atEnd() && peek() == ' ') ++position_;
  }

  // After an item: anything up to its separator is dropped, then the separator itself.
  void skipToNextItem() {
    while (!atEnd() && peek() != ',' && !isLineEnd(peek())) ++position_;
    if (atEnd()) return;
    if (peek() == ',') {
      ++position_;
    } else {
      skipLineEnd();
    }
  }

  std::string_view bytes_;
  std::size_t position_ = 0;
};

}  // namespace

std::string keyValueName(std::string_view key, std::string_view valueText) {
  if (key.size() == 1) return "key " + std::string(key) + " is " + std::string(valueText);
  return std::string(key) + " " + std::string(valueText);
}

std::string formatKeyFile(std::string_view comment, const KeySet& keys) {
  std::string file(comment);
  file += kLineEnd;
  for (const NumberLine& line : kNumberLines) {
    file += quoted(line.label) + "," + keyText(keys.*line.field);
    file += kLineEnd;
  }
  for (const TextLine& line : kTextLines) {
    file += quoted(line.label) + "," + savedText(keys.*line.field);
    file += kLineEnd;
  }
  return file;
}

KeyFileContents parseKeyFile(std::string_view bytes) {
  if (bytes.size() > kKeyFileMaxBytes) {
    throw Failure("File too large for a key file (over " + std::to_string(kKeyFileMaxBytes) +
                  " bytes)");
  }
  ItemReader reader(bytes);
  KeyFileContents contents;
  contents.comment = reader.wholeLine();
  for (const NumberLine& line : kNumberLines) {
    reader.textItem();
    contents.keys.*line.field = reader.numberItem(line.key);
  }
  for (const TextLine& line : kTextLines) {
    reader.textItem();
    contents.keys.*line.field = reader.textItem();
  }
  return contents;
}

}  // namespace morv

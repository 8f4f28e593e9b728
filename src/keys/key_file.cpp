#include "keys/key_file.h"

#include <array>

#include "common/failure.h"
#include "text/entry_parse.h"
#include "text/number_text.h"

namespace morv {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

struct NumberLine {
  std::string_view label;
  double KeySet::*field;
};

constexpr std::array<NumberLine, 10> kNumberLines = {{
    {"Key   M     = ", &KeySet::M},
    {"Key   O     = ", &KeySet::O},
    {"Key   R     = ", &KeySet::R},
    {"Key   B     = ", &KeySet::B},
    {"Key   D     = ", &KeySet::D},
    {"Key   X     = ", &KeySet::X},
    {"Key   Y     = ", &KeySet::Y},
    {"Key   Z     = ", &KeySet::Z},
    {"Begin       = ", &KeySet::Begin},
    {"Block Size  = ", &KeySet::BlockSize},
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

  double numberItem() {
    skipSeparatingBlanks();
    if (atEnd()) throw pastEnd();
    const std::size_t start = position_;
    while (!atEnd() && peek() != ' ' && peek() != ',' && !isLineEnd(peek())) ++position_;
    const double value = ParseLeadingNumber(bytes_.substr(start, position_ - start));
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

std::string formatKeyFile(std::string_view comment, const KeySet& keys) {
  std::string file(comment);
  file += kLineEnd;
  for (const NumberLine& line : kNumberLines) {
    file += quoted(line.label) + "," + NumberTextBare(keys.*line.field);
    file += kLineEnd;
  }
  for (const TextLine& line : kTextLines) {
    file += quoted(line.label) + "," + quoted(keys.*line.field);
    file += kLineEnd;
  }
  return file;
}

KeyFileContents parseKeyFile(std::string_view bytes) {
  ItemReader reader(bytes);
  KeyFileContents contents;
  contents.comment = reader.wholeLine();
  for (const NumberLine& line : kNumberLines) {
    reader.textItem();
    contents.keys.*line.field = reader.numberItem();
  }
  for (const TextLine& line : kTextLines) {
    reader.textItem();
    contents.keys.*line.field = reader.textItem();
  }
  return contents;
}

}  // namespace morv

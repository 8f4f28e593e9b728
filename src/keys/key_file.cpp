#include "keys/key_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <system_error>
#include <vector>

#include "common/failure.h"
#include "common/wipe.h"
#include "text/entry_parse.h"
#include "text/number_text.h"

namespace morv {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

struct NumberLine {
  std::string_view label;
  std::string_view key;  // as keyNamed takes it
  double KeySet::*field;
  // The value the key entry screen's hints suggest, shown in the example of a line that is wrong:
  // M large, odd and prime; O, R small integers; B a small real; D small and fractional; X large,
  // much more than Y, which is more than Z; Begin a whole number; Block Size from 16 to 1000.
  std::string_view suggested;
};

constexpr std::array<NumberLine, 10> kNumberLines = {{
    {"Key   M     = ", "M", &KeySet::M, "1000003"},
    {"Key   O     = ", "O", &KeySet::O, "10"},
    {"Key   R     = ", "R", &KeySet::R, "28"},
    {"Key   B     = ", "B", &KeySet::B, "2.6667"},
    {"Key   D     = ", "D", &KeySet::D, ".01"},
    {"Key   X     = ", "X", &KeySet::X, "500000"},
    {"Key   Y     = ", "Y", &KeySet::Y, "1000"},
    {"Key   Z     = ", "Z", &KeySet::Z, "10"},
    {"Begin       = ", "Begin", &KeySet::Begin, "1"},
    {"Block Size  = ", "Block Size", &KeySet::BlockSize, "16"},
}};

struct TextLine {
  std::string_view label;
  std::string_view key;
  std::string KeySet::*field;
  std::string_view suggested;  // as the file holds it
};

constexpr std::array<TextLine, 2> kTextLines = {{
    {"Printable   = ", "Printable", &KeySet::Printable, "\"Y\""},
    {"Bits 7/8    = ", "Bits", &KeySet::Bits, "\"8\""},
}};

// Lines 2 to 11 hold numbers, 12 and 13 texts.
constexpr std::size_t kKeyFileLines = 1 + kNumberLines.size() + kTextLines.size();

// The keys whose values a message may show: they shape every encrypted file, which shows them to
// whoever holds one. The others are the secret a key file keeps.
constexpr std::array<std::string_view, 3> kFormatKeys = {"Block Size", "Printable", "Bits"};

// The key of a line (2 to 13) and the key's line, as the file lays them out.
std::string_view keyOfLine(std::size_t line) {
  if (line < 2 || line > kKeyFileLines) return {};
  if (line - 2 < kNumberLines.size()) return kNumberLines[line - 2].key;
  return kTextLines[line - 2 - kNumberLines.size()].key;
}

std::size_t lineOfKey(std::string_view key) {
  for (std::size_t line = 2; line <= kKeyFileLines; ++line) {
    if (keyOfLine(line) == key) return line;
  }
  return 0;
}

// A key as messages call it: "key M" for the generator keys, the others by their names.
std::string keyWord(std::string_view key) {
  return (key.size() == 1 ? "key " : "") + std::string(key);
}

// "line 2 (key M)": a line by its number and the key it holds, never by its text, which may
// hold a key's value (the lines of a file laid out otherwise hold anything).
std::string lineNamed(std::size_t line) {
  const std::string_view key = keyOfLine(line);
  const std::string number = "line " + std::to_string(line);
  return key.empty() ? number : number + " (" + keyWord(key) + ")";
}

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
  std::string text = numberTextBare(value);
  if (ParseNumberEntry(text).outcome == EntryOutcome::Value) return text;
  wipeString(text);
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
      value = parseLeadingNumber(item);
    } catch (const Failure& failure) {
      throw failure.retold(keyNamed(key, item) +
                           ": beyond the range of a double: " + failure.what());
    }
    skipToNextItem();
    return value;
  }

 private:
  static bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
  static Failure pastEnd() { return Failure(FailureKind::InputPastEnd); }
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

// --- The layout as the file is written, for the readers that refuse anything else ---

bool isBlankRun(std::string_view text) { return text.find_first_not_of(' ') == text.npos; }

// The value of an item line after its label and comma, as the item reader takes it; nothing
// when the line has no label or no comma after it. A quoted label must be closed on its line,
// and only blanks may stand between it and the comma.
std::optional<std::string_view> valueAfterLabel(std::string_view line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  std::size_t comma = 0;
  if (line[start] == '"') {
    const std::size_t close = line.find('"', start + 1);
    if (close == std::string_view::npos) return std::nullopt;
    comma = line.find_first_not_of(' ', close + 1);
    if (comma == std::string_view::npos || line[comma] != ',') return std::nullopt;
  } else {
    comma = line.find(',', start);
    if (comma == std::string_view::npos || comma == start) return std::nullopt;
    // The reader ends a bare item at a CR as at a line end.
    if (line.substr(start, comma - start).find('\r') != std::string_view::npos) return std::nullopt;
  }
  const std::string_view value = line.substr(comma + 1);
  return value.substr(std::min(value.find_first_not_of(' '), value.size()));
}

// A number value: one item the number reading takes whole (or finds beyond the range of a double,
// which the reader then reports by the key), and only blanks after it.
bool isNumberValue(std::string_view value) {
  const std::size_t end = std::min(value.find_first_of(" ,"), value.size());
  if (end == 0 || !isBlankRun(value.substr(end))) return false;
  return ParseNumberEntry(value.substr(0, end)).outcome != EntryOutcome::EntryRedo;
}

// A text value: a quoted text closed on its line with only blanks after it, or a bare text
// without a comma or a CR (the reader would end it there).
bool isTextValue(std::string_view value) {
  if (value.starts_with('"')) {
    const std::size_t close = value.find('"', 1);
    return close != std::string_view::npos && isBlankRun(value.substr(close + 1));
  }
  return value.find_first_of(",\r") == std::string_view::npos;
}

std::string expectedLine(std::string_view label, std::string_view value) {
  return "expected a label and a value such as \"" + std::string(label) + "\"," +
         std::string(value);
}

// A problem of keyFileLayoutProblem.
Failure notLaidOut(const std::string& text) { return Failure(FailureKind::NotAKeyFile, text); }

// What is wrong with an item line that keyFileLayoutProblem refuses, in words that quote nothing
// of it.
std::string lineProblem(std::string_view line, bool number) {
  if (!valueAfterLabel(line)) return "has no label and comma before its value";
  return number ? "holds no single number as its value" : "holds no single text as its value";
}

}  // namespace

std::string keyNamed(std::string_view key, std::string_view valueText) {
  std::string named = keyWord(key);
  if (std::find(kFormatKeys.begin(), kFormatKeys.end(), key) != kFormatKeys.end()) {
    named += " " + std::string(valueText);
  }
  if (const std::size_t line = lineOfKey(key); line != 0) {
    named += " (line " + std::to_string(line) + ")";
  }
  return named;
}

SecretText formatKeyFile(std::string_view comment, const KeySet& keys) {
  SecretText file(comment);
  file += kLineEnd;
  for (const NumberLine& line : kNumberLines) {
    file += quoted(line.label);
    file += ',';
    std::string value = keyText(keys.*line.field);
    file += value;
    wipeString(value);
    file += kLineEnd;
  }
  for (const TextLine& line : kTextLines) {
    file += quoted(line.label);
    file += ',';
    file += savedText(keys.*line.field);
    file += kLineEnd;
  }
  return file;
}

std::vector<std::string_view> keyFileLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

namespace {

void requireKeyFileSize(std::string_view bytes) {
  if (bytes.size() > kKeyFileMaxBytes) {
    throw Failure(FailureKind::TooLarge, "File too large for a key file (over " +
                                             std::to_string(kKeyFileMaxBytes) + " bytes)");
  }
}

}  // namespace

std::optional<Failure> keyFileLayoutProblem(std::string_view bytes) {
  const std::vector<std::string_view> lines = keyFileLines(bytes);
  if (lines.empty()) return notLaidOut("it is empty");
  // The reader ends the comment at a CR, and would read the rest of its line as the next one.
  if (lines[0].find('\r') != std::string_view::npos) {
    return notLaidOut("line 1 holds a CR before its end");
  }
  for (std::size_t i = 1; i < kKeyFileLines; ++i) {
    const bool numbers = i <= kNumberLines.size();
    const std::string expected =
        numbers ? expectedLine(kNumberLines[i - 1].label, kNumberLines[i - 1].suggested)
                : expectedLine(kTextLines[i - 1 - kNumberLines.size()].label,
                               kTextLines[i - 1 - kNumberLines.size()].suggested);
    if (i >= lines.size()) return notLaidOut(lineNamed(i + 1) + " is missing; " + expected);
    const std::optional<std::string_view> value = valueAfterLabel(lines[i]);
    // An empty value with nothing after it, not even a line end, is no item to the reader.
    const bool cutOff = value && value->data() == bytes.data() + bytes.size();
    if (!value || cutOff || !(numbers ? isNumberValue(*value) : isTextValue(*value))) {
      return notLaidOut(lineNamed(i + 1) + " " + lineProblem(lines[i], numbers) + "; " + expected);
    }
  }
  for (std::size_t i = kKeyFileLines; i < lines.size(); ++i) {
    if (!isBlankRun(lines[i])) {
      return notLaidOut(lineNamed(i + 1) + " is not blank; nothing may follow the " +
                        std::to_string(kKeyFileLines) + " lines of a key file");
    }
  }
  return std::nullopt;
}

KeyFileContents parseLaidOutKeyFile(std::string_view bytes) {
  requireKeyFileSize(bytes);
  if (const auto problem = keyFileLayoutProblem(bytes)) {
    throw problem->retold("not a key file: " + std::string(problem->what()));
  }
  return parseKeyFile(bytes);
}

KeyFileContents parseKeyFile(std::string_view bytes) {
  requireKeyFileSize(bytes);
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

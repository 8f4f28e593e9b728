#include "support/vectors.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace morv::test {

namespace {

class JsonReader final {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  JsonValue document() {
    JsonValue value = parseValue();
    skipBlanks();
    if (at_ != text_.size()) fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(at_));
  }

  void skipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }

  char peek() {
    skipBlanks();
    if (at_ >= text_.size()) fail("unexpected end");
    return text_[at_];
  }

  void expect(char c) {
    if (peek() != c) fail(std::string("expected '") + c + "'");
    ++at_;
  }

  void expectWord(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) fail("expected " + std::string(word));
    at_ += word.size();
  }

  JsonValue parseValue() {
    JsonValue value;
    switch (peek()) {
      case '{': parseObject(value); break;
      case '[': parseArray(value); break;
      case '"':
        value.type = JsonValue::Type::Text;
        value.text = parseString();
        break;
      case 't':
        expectWord("true");
        value.type = JsonValue::Type::Boolean;
        value.boolean = true;
        break;
      case 'f':
        expectWord("false");
        value.type = JsonValue::Type::Boolean;
        break;
      case 'n': expectWord("null"); break;
      default: parseNumber(value); break;
    }
    return value;
  }

  void parseObject(JsonValue& value) {
    value.type = JsonValue::Type::Object;
    expect('{');
    if (peek() == '}') {
      ++at_;
      return;
    }
    while (true) {
      if (peek() != '"') fail("expected a member name");
      std::string name = parseString();
      expect(':');
      value.members.emplace_back(std::move(name), parseValue());
      if (peek() == ',') {
        ++at_;
        continue;
      }
      expect('}');
      return;
    }
  }

  void parseArray(JsonValue& value) {
    value.type = JsonValue::Type::Array;
    expect('[');
    if (peek() == ']') {
      ++at_;
      return;
    }
    while (true) {
      value.items.push_back(parseValue());
      if (peek() == ',') {
        ++at_;
        continue;
      }
      expect(']');
      return;
    }
  }

  std::string parseString() {
    expect('"');
    std::string text;
    while (true) {
      if (at_ >= text_.size()) fail("unterminated string");
      const char c = text_[at_++];
      if (c == '"') return text;
      if (c != '\\') {
        text += c;
        continue;
      }
      if (at_ >= text_.size()) fail("unterminated escape");
      const char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/': text += e; break;
        case 'b': text += '\b'; break;
        case 'f': text += '\f'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'u': {
          unsigned code = 0;
          const auto digits = text_.substr(at_, 4);
          const auto [end, error] =
              std::from_chars(digits.data(), digits.data() + digits.size(), code, 16);
          if (error != std::errc() || end != digits.data() + 4) fail("bad \\u escape");
          at_ += 4;
          appendUtf8(text, code);
          break;
        }
        default: fail("unknown escape");
      }
    }
  }

  static void appendUtf8(std::string& text, unsigned code) {
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      text += static_cast<char>(0xC0 | (code >> 6));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (code >> 12));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  void parseNumber(JsonValue& value) {
    value.type = JsonValue::Type::Number;
    const char* begin = text_.data() + at_;
    const char* end = text_.data() + text_.size();
    const auto [stop, error] = std::from_chars(begin, end, value.number);
    if (error != std::errc() || stop == begin) fail("expected a value");
    at_ += static_cast<std::size_t>(stop - begin);
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

const char* typeName(JsonValue::Type type) {
  switch (type) {
    case JsonValue::Type::Null: return "null";
    case JsonValue::Type::Boolean: return "a flag";
    case JsonValue::Type::Number: return "a number";
    case JsonValue::Type::Text: return "a text";
    case JsonValue::Type::Array: return "an array";
    case JsonValue::Type::Object: return "an object";
  }
  return "?";
}

double hexDouble(const std::string& text) {
  // from_chars reads hexadecimal floats without their "0x".
  std::string_view digits = text;
  bool negative = false;
  if (digits.starts_with('-')) {
    negative = true;
    digits.remove_prefix(1);
  }
  if (digits.starts_with("0x")) digits.remove_prefix(2);
  double value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::hex);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    throw std::runtime_error("not a hexadecimal double: " + text);
  }
  return negative ? -value : value;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

JsonValue parseJson(std::string_view text) { return JsonReader(text).document(); }

Vector::Vector(std::string name, std::string folder, const JsonValue& attributes)
    : name_(std::move(name)), folder_(std::move(folder)) {
  if (attributes.type != JsonValue::Type::Object) {
    throw std::runtime_error("vector " + name_ + " is not an object");
  }
  for (const auto& [member, value] : attributes.members) flatten(member, value);
}

Vector::~Vector() { finish(); }

void Vector::flatten(const std::string& prefix, const JsonValue& value) {
  if (value.type != JsonValue::Type::Object || value.members.empty()) {
    leaves_[prefix].value = value;
    return;
  }
  for (const auto& [member, inner] : value.members) flatten(prefix + "." + member, inner);
}

Vector::Leaf& Vector::leaf(std::string_view path, JsonValue::Type type) {
  const auto found = leaves_.find(path);
  if (found == leaves_.end()) {
    throw std::runtime_error("vector " + name_ + " has no attribute " + std::string(path));
  }
  if (found->second.value.type != type) {
    throw std::runtime_error("attribute " + std::string(path) + " of vector " + name_ + " is " +
                             typeName(found->second.value.type) + ", not " + typeName(type));
  }
  found->second.read = true;
  return found->second;
}

double Vector::number(std::string_view path) {
  return leaf(path, JsonValue::Type::Number).value.number;
}

std::string Vector::text(std::string_view path) {
  return leaf(path, JsonValue::Type::Text).value.text;
}

bool Vector::flag(std::string_view path) {
  return leaf(path, JsonValue::Type::Boolean).value.boolean;
}

std::vector<double> Vector::numbers(std::string_view path) {
  std::vector<double> values;
  for (const JsonValue& item : leaf(path, JsonValue::Type::Array).value.items) {
    if (item.type != JsonValue::Type::Number) {
      throw std::runtime_error("attribute " + std::string(path) + " of vector " + name_ +
                               " holds " + typeName(item.type));
    }
    values.push_back(item.number);
  }
  return values;
}

bool Vector::isNull(std::string_view path) {
  const auto found = leaves_.find(path);
  if (found == leaves_.end()) {
    throw std::runtime_error("vector " + name_ + " has no attribute " + std::string(path));
  }
  found->second.read = true;
  return found->second.value.type == JsonValue::Type::Null;
}

KeySet Vector::keys() {
  struct NumberKey {
    const char* name;
    double KeySet::*field;
  };
  static constexpr std::array<NumberKey, 10> kNumberKeys = {{{"M", &KeySet::M},
                                                             {"O", &KeySet::O},
                                                             {"R", &KeySet::R},
                                                             {"B", &KeySet::B},
                                                             {"D", &KeySet::D},
                                                             {"X", &KeySet::X},
                                                             {"Y", &KeySet::Y},
                                                             {"Z", &KeySet::Z},
                                                             {"Begin", &KeySet::Begin},
                                                             {"BlockSize", &KeySet::BlockSize}}};
  KeySet keys;
  for (const auto& key : kNumberKeys) {
    const std::string name = key.name;
    keys.*key.field = hexDouble(text("keys_hex." + name));
    EXPECT_EQ(number("keys." + name), keys.*key.field) << name_ << " key " << name;
  }
  keys.Printable = text("keys.Printable");
  keys.Bits = text("keys.Bits");
  return keys;
}

std::string Vector::file(std::string_view suffix) const {
  return readFile(folder_ + "/" + name_ + std::string(suffix));
}

void Vector::ignore(std::initializer_list<std::string_view> paths) {
  for (const std::string_view path : paths) {
    bool any = false;
    for (auto& [name, leaf] : leaves_) {
      const std::string_view n = name;
      if (n == path || (n.starts_with(path) && n.size() > path.size() && n[path.size()] == '.')) {
        leaf.read = true;
        any = true;
      }
    }
    if (!any) ADD_FAILURE() << "vector " << name_ << " has no attribute " << path << " to ignore";
  }
}

void Vector::finish() {
  if (!taken_ || finished_) return;
  finished_ = true;
  for (const auto& [path, leaf] : leaves_) {
    if (!leaf.read) ADD_FAILURE() << "attribute " << path << " of vector " << name_ << " unused";
  }
}

VectorSet::VectorSet(std::string folder, const JsonValue& root) {
  const JsonValue* vectors = nullptr;
  for (const auto& [name, value] : root.members) {
    if (name == "vectors") vectors = &value;
  }
  if (vectors == nullptr || vectors->type != JsonValue::Type::Object) {
    throw std::runtime_error("vectors.json has no object \"vectors\"");
  }
  for (const auto& [name, value] : vectors->members) {
    vectors_.push_back(std::make_unique<Vector>(name, folder, value));
  }
}

Vector& VectorSet::vector(std::string_view name) {
  for (const auto& v : vectors_) {
    if (v->name() == name) {
      v->markTaken();
      return *v;
    }
  }
  throw std::runtime_error("no vector " + std::string(name));
}

std::vector<Vector*> VectorSet::all() {
  std::vector<Vector*> every;
  for (const auto& v : vectors_) {
    v->markTaken();
    every.push_back(v.get());
  }
  return every;
}

void VectorSet::finish() {
  for (const auto& v : vectors_) v->finish();
}

VectorSet loadVectors(const std::string& folder) {
  return VectorSet(folder, parseJson(readFile(folder + "/vectors.json")));
}

}  // namespace morv::test

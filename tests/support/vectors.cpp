/*
 * Loads vectors.json into Vector objects and makes tests account for what they take. The
 * constructor flattens nested objects into one map of leaves keyed by dotted path; the typed
 * getters go through leaf, which checks the type and marks the leaf as read. VectorSet hands
 * vectors out and marks them taken, and finish, called by hand or by the destructor, reports the
 * leaves of a taken vector that are still unread. Structural errors throw, while leftovers and
 * mismatched keys are recorded as gtest failures, so the test goes on.
 */
#include "support/vectors.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace morv::test {

namespace {

double hexDouble(const std::string& text) {
  // from_chars reads hexadecimal floats without their "0x".
  std::string_view digits = text;
  // The sign is taken off first because it stands before the "0x", which has to go too:
  // "-0x1.8p+1" becomes "1.8p+1", read as 3 and returned as -3.
  bool negative = false;
  if (digits.starts_with('-')) {
    negative = true;
    digits.remove_prefix(1);
  }
  if (digits.starts_with("0x")) digits.remove_prefix(2);
  double value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::hex);
  // Text left over after the number is as bad as no number, so the whole string has to be used up.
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

JsonValue parseJson(std::string_view text) {
  try {
    return JsonValue::parse(text);
  } catch (const JsonValue::parse_error& e) {
    // The library's own error type is not a std::runtime_error, which callers catch; its text
    // names the offset.
    throw std::runtime_error(std::string("JSON: ") + e.what());
  }
}

Vector::Kind Vector::kindOf(const JsonValue& value) {
  if (value.is_boolean()) return Kind::Flag;
  if (value.is_number()) return Kind::Number;
  if (value.is_string()) return Kind::Text;
  if (value.is_array()) return Kind::Array;
  if (value.is_object()) return Kind::Object;
  return Kind::Null;
}

const char* Vector::kindName(Kind kind) {
  switch (kind) {
    case Kind::Null: return "null";
    case Kind::Flag: return "a flag";
    case Kind::Number: return "a number";
    case Kind::Text: return "a text";
    case Kind::Array: return "an array";
    case Kind::Object: return "an object";
  }
  return "?";
}

Vector::Vector(std::string name, std::string folder, const JsonValue& attributes)
    : name_(std::move(name)), folder_(std::move(folder)) {
  if (!attributes.is_object()) throw std::runtime_error("vector " + name_ + " is not an object");
  for (const auto& [member, value] : attributes.items()) flatten(member, value);
}

Vector::~Vector() { finish(); }

// An object with members is descended into, so {"check": {"iterations": 5}} gives the leaf
// "check.iterations". An empty object has nothing below it and is kept as a leaf itself; otherwise
// it would vanish and never be reported as unread.
void Vector::flatten(const std::string& prefix, const JsonValue& value) {
  if (!value.is_object() || value.empty()) {
    leaves_[prefix].value = value;
    return;
  }
  for (const auto& [member, inner] : value.items()) flatten(prefix + "." + member, inner);
}

Vector::Leaf& Vector::leaf(std::string_view path, Kind kind) {
  const auto found = leaves_.find(path);
  if (found == leaves_.end()) {
    throw std::runtime_error("vector " + name_ + " has no attribute " + std::string(path));
  }
  const Kind foundKind = kindOf(found->second.value);
  if (foundKind != kind) {
    throw std::runtime_error("attribute " + std::string(path) + " of vector " + name_ + " is " +
                             kindName(foundKind) + ", not " + kindName(kind));
  }
  // Set after the type check, so asking for an attribute as the wrong type does not count as
  // reading it.
  found->second.read = true;
  return found->second;
}

double Vector::number(std::string_view path) {
  return leaf(path, Kind::Number).value.get<double>();
}

std::string Vector::text(std::string_view path) {
  return leaf(path, Kind::Text).value.get<std::string>();
}

bool Vector::flag(std::string_view path) { return leaf(path, Kind::Flag).value.get<bool>(); }

std::vector<double> Vector::numbers(std::string_view path) {
  std::vector<double> values;
  for (const JsonValue& item : leaf(path, Kind::Array).value) {
    if (!item.is_number()) {
      throw std::runtime_error("attribute " + std::string(path) + " of vector " + name_ +
                               " holds " + kindName(kindOf(item)));
    }
    values.push_back(item.get<double>());
  }
  return values;
}

// Does not go through leaf, because every type is a valid answer here; a value that is not null is
// marked as read too.
bool Vector::isNull(std::string_view path) {
  const auto found = leaves_.find(path);
  if (found == leaves_.end()) {
    throw std::runtime_error("vector " + name_ + " has no attribute " + std::string(path));
  }
  found->second.read = true;
  return found->second.value.is_null();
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
    // The hexadecimal text gives the exact value, and the decimal one must parse to the same
    // double. Reading both marks both leaves, and a mismatch is recorded without stopping the
    // loop.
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
      // The dot after the prefix keeps whole names apart: "check" covers "check.iterations" but
      // not "checksum".
      if (n == path || (n.starts_with(path) && n.size() > path.size() && n[path.size()] == '.')) {
        leaf.read = true;
        any = true;
      }
    }
    if (!any) ADD_FAILURE() << "vector " << name_ << " has no attribute " << path << " to ignore";
  }
}

void Vector::finish() {
  // A vector not yet taken returns without setting finished_, so it can still be taken and checked
  // later. Once set, finished_ keeps the destructor from reporting the same leaves again.
  if (!taken_ || finished_) return;
  finished_ = true;
  for (const auto& [path, leaf] : leaves_) {
    if (!leaf.read) ADD_FAILURE() << "attribute " << path << " of vector " << name_ << " unused";
  }
}

VectorSet::VectorSet(std::string folder, const JsonValue& root) {
  const auto vectors = root.find("vectors");
  // find also returns end() when root is not an object, so a bare array or number ends here too.
  if (vectors == root.end() || !vectors->is_object()) {
    throw std::runtime_error("vectors.json has no object \"vectors\"");
  }
  for (const auto& [name, value] : vectors->items()) {
    // Held by pointer because a Vector can be neither copied nor moved, which a growing
    // std::vector of Vector would need.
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

// Taking every vector makes the caller answer for every attribute in all of them. The set keeps
// ownership, so the pointers must not outlive it.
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

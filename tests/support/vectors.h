#pragma once
// The known-answer vectors of tests/vectors: vectors.json read with nlohmann-json, and the files
// of each vector. A test that takes a vector must read or deliberately ignore every one of
// its attributes: when the vector goes (or at finish()), each attribute left over is reported as a
// test failure, so a misspelt attribute or a forgotten check cannot pass unnoticed.

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "keys/key_set.h"

namespace morv::test {

// One JSON value. Objects keep their members in file order, so that the vectors come in the
// order the file gives them.
using JsonValue = nlohmann::ordered_json;

// Throws std::runtime_error, naming the offset, on anything that is not one JSON value.
JsonValue parseJson(std::string_view text);

class Vector final {
 public:
  // `attributes` is the vector's object; nested objects are reached by dotted paths
  // ("check.iterations"), arrays are single attributes.
  Vector(std::string name, std::string folder, const JsonValue& attributes);
  Vector(const Vector&) = delete;
  Vector& operator=(const Vector&) = delete;
  ~Vector();

  const std::string& name() const { return name_; }

  // The attribute at `path`, marked as read. Throw std::runtime_error for a path the vector does
  // not have or a value of another type.
  double number(std::string_view path);
  std::string text(std::string_view path);
  bool flag(std::string_view path);
  std::vector<double> numbers(std::string_view path);
  bool isNull(std::string_view path);

  // The key set from the exact hexadecimal "keys_hex" with "Printable" and "Bits" from "keys";
  // every decimal key of "keys" is checked against its exact value. Reads both objects whole.
  KeySet keys();

  // The bytes of the vector's file NAME + suffix (".key", ".plain", ".enc", ".dec").
  std::string file(std::string_view suffix) const;

  // Marks attributes, with everything below them, as deliberately not read by this test.
  void ignore(std::initializer_list<std::string_view> paths);

  // Reports every attribute neither read nor ignored since the vector was handed out (once).
  void finish();

  // Called when a test takes the vector: only vectors taken are checked.
  void markTaken() { taken_ = true; }

 private:
  // What a test asks an attribute to be: the library tells integers from other numbers, the
  // tests do not.
  enum class Kind { Null, Flag, Number, Text, Array, Object };
  struct Leaf {
    JsonValue value;
    bool read = false;
  };
  static Kind kindOf(const JsonValue& value);
  static const char* kindName(Kind kind);
  Leaf& leaf(std::string_view path, Kind kind);
  void flatten(const std::string& prefix, const JsonValue& value);

  std::string name_;
  std::string folder_;
  std::map<std::string, Leaf, std::less<>> leaves_;
  bool taken_ = false;
  bool finished_ = false;
};

class VectorSet final {
 public:
  VectorSet(std::string folder, const JsonValue& root);

  // Throws std::runtime_error for a name the set does not have.
  Vector& vector(std::string_view name);
  // Every vector, in file order.
  std::vector<Vector*> all();
  // Checks the vectors taken so far (each is checked once, also when the set goes).
  void finish();

 private:
  std::vector<std::unique_ptr<Vector>> vectors_;
};

// Reads folder/vectors.json.
VectorSet loadVectors(const std::string& folder);

#ifdef MORV_VECTORS
inline VectorSet loadVectors() { return loadVectors(MORV_VECTORS); }
#endif

}  // namespace morv::test

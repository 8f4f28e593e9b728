#pragma once
// Key file texts for tests: the 13 lines ended by CR LF (a comment, then a quoted label, a comma
// and the value for each key) built from a key set, with any line or value replaced by raw text
// for the malformed files, or cut short. The layout is written out here on its own, not taken
// from the program's writer, so that the tests of that writer have something to compare with.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "keys/key_set.h"
#include "text/number_text.h"

namespace morv::test {

// The item lines of a key file, in file order after the comment line.
enum class KeyLine { M, O, R, B, D, X, Y, Z, Begin, BlockSize, Printable, Bits };

class KeyFileBuilder final {
 public:
  explicit KeyFileBuilder(const KeySet& keys, std::string comment = "")
      : comment_(std::move(comment)) {
    const std::array<double, 10> numbers = {keys.M, keys.O, keys.R, keys.B,     keys.D,
                                            keys.X, keys.Y, keys.Z, keys.Begin, keys.BlockSize};
    for (std::size_t i = 0; i < numbers.size(); ++i) values_[i] = numberTextBare(numbers[i]);
    values_[10] = "\"" + keys.Printable + "\"";
    values_[11] = "\"" + keys.Bits + "\"";
  }

  // The value of line `which` written as `raw`: the text after the label and its comma.
  KeyFileBuilder& item(KeyLine which, std::string raw) {
    values_[index(which)] = std::move(raw);
    return *this;
  }

  // The whole of line `which`, label included, written as `raw` (the CR LF is still added).
  KeyFileBuilder& line(KeyLine which, std::string raw) {
    wholeLines_[index(which)] = std::move(raw);
    return *this;
  }

  // Only the comment line and the first `itemLines` item lines: a file that ends early.
  KeyFileBuilder& endAfter(std::size_t itemLines) {
    itemLines_ = itemLines;
    return *this;
  }

  std::string text() const {
    std::string file = comment_ + "\r\n";
    for (std::size_t i = 0; i < kLabels.size() && i < itemLines_; ++i) {
      if (wholeLines_[i]) {
        file += *wholeLines_[i];
      } else {
        file += "\"" + std::string(kLabels[i]) + "\"," + values_[i];
      }
      file += "\r\n";
    }
    return file;
  }

 private:
  static constexpr std::array<std::string_view, 12> kLabels = {
      "Key   M     = ", "Key   O     = ", "Key   R     = ", "Key   B     = ",
      "Key   D     = ", "Key   X     = ", "Key   Y     = ", "Key   Z     = ",
      "Begin       = ", "Block Size  = ", "Printable   = ", "Bits 7/8    = "};

  static std::size_t index(KeyLine line) { return static_cast<std::size_t>(line); }

  std::string comment_;
  std::array<std::string, 12> values_;
  std::array<std::optional<std::string>, 12> wholeLines_;
  std::size_t itemLines_ = kLabels.size();
};

}  // namespace morv::test

#pragma once
// The fixed-width binary digit texts of the values 0 to 255 (8 digits) and 0 to 127 (7 digits),
// most significant digit first, and the way back from a digit text to its value.

#include <array>
#include <string>
#include <string_view>

namespace morv {

class BinaryDigitTable final {
 public:
  // Fills the tables; called once at start-up.
  void build();

  // The digit text of `value` for width 8 (0 to 255) or 7 (0 to 127); a value outside the range
  // gives the text of its low 8 or 7 bits.
  std::string_view digitsOf(int width, int value) const;

  // The value a full-width text of '0' and '1' spells: its entry's position in the joined text,
  // (p - 1) div 9 for width 8 and (p - 1) div 8 for width 7.
  int valueOf(int width, std::string_view digits) const;

  // Every entry preceded by one blank, in increasing order: 2,304 and 1,024 characters.
  const std::string& joined8() const { return joined8_; }
  const std::string& joined7() const { return joined7_; }

 private:
  std::array<std::string, 256> digits8_;
  std::array<std::string, 128> digits7_;
  std::string joined8_;
  std::string joined7_;
};

}  // namespace morv

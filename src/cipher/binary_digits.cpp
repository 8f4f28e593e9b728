#include "cipher/binary_digits.h"

namespace morv {

namespace {

std::string digitText(int value, int width) {
  std::string text;
  int remainder = value;
  for (int weight = 1 << (width - 1); weight >= 1; weight >>= 1) {
    if (remainder / weight >= 1) {
      text += '1';
      remainder -= weight;
    } else {
      text += '0';
    }
  }
  return text;
}

}  // namespace

void BinaryDigitTable::build() {
  joined8_.clear();
  joined7_.clear();
  for (int v = 0; v < 256; ++v) {
    digits8_[v] = digitText(v, 8);
    joined8_ += ' ';
    joined8_ += digits8_[v];
  }
  for (int v = 0; v < 128; ++v) {
    digits7_[v] = digitText(v, 7);
    joined7_ += ' ';
    joined7_ += digits7_[v];
  }
}

std::string_view BinaryDigitTable::digitsOf(int width, int value) const {
  // Masked to the table, so a value out of range can never read past it: a byte of 128 or more
  // under 7 bits gives the text of its low 7 bits.
  return width == 8 ? digits8_[value & 0xFF] : digits7_[value & 0x7F];
}

int BinaryDigitTable::valueOf(int width, std::string_view digits) const {
  // Every entry stands after a blank and holds none, so a full-width text matches only at its own
  // entry, where its digits spell the value: reading them directly gives the same answer as the
  // search through the joined text without its cost per byte.
  int value = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) && i < digits.size(); ++i) {
    value = value * 2 + (digits[i] == '1' ? 1 : 0);
  }
  return value;
}

}  // namespace morv

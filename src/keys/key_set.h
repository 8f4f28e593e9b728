#pragma once
// The set of keys in force: eight generator parameters, the warm-up offset, the block size and
// two choices about the encrypted file.

#include <string>
#include <string_view>

namespace morv {

struct KeySet {
  double M = 0;
  double O = 0;
  double R = 0;
  double B = 0;
  double D = 0;
  double X = 0;
  double Y = 0;
  double Z = 0;
  double Begin = 0;
  double BlockSize = 0;
  std::string Printable;    // "Y" for a printable encrypted file; any other text counts as "N"
  std::string Bits;         // "8" enciphers whole bytes; any other text counts as 7 bits
  double BitsPerBlock = 0;  // derived at acceptance: BlockSize x 8 or x 7, not rounded

  bool printable() const { return Printable == "Y"; }
  bool eightBits() const { return Bits == "8"; }
};

// BlockSize x 8 for 8-bit keys, x 7 otherwise; not rounded.
double bitsPerBlockFor(const KeySet& keys);

// The member of KeySet that a key file's key of this name is: M, O, R, B, D, X, Y, Z (the
// generator's) or Begin; nullptr for any other name.
double KeySet::*numberKeyNamed(std::string_view name);

}  // namespace morv

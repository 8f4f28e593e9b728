#pragma once

#include "keys/key_set.h"

namespace morv::test {

// The suggested kind of keys: M 1000003, O 10, R 28, B 2.6667, D .01, X 500000, Y 1000, Z 10,
// Begin 1, block size 16, printable, 8 bits.
inline KeySet suggestedKeys() {
  KeySet keys;
  keys.M = 1000003;
  keys.O = 10;
  keys.R = 28;
  keys.B = 2.6667;
  keys.D = .01;
  keys.X = 500000;
  keys.Y = 1000;
  keys.Z = 10;
  keys.Begin = 1;
  keys.BlockSize = 16;
  keys.Printable = "Y";
  keys.Bits = "8";
  return keys;
}

}  // namespace morv::test

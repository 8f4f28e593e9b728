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

// The suggested keys with another modulus, step size and starting point.
inline KeySet keysOf(double M, double D, double X, double Y, double Z) {
  KeySet keys = suggestedKeys();
  keys.M = M;
  keys.D = D;
  keys.X = X;
  keys.Y = Y;
  keys.Z = Z;
  return keys;
}

// The suggested keys with a modulus of about 10^15, whose fold gives negative stream errors (9 in
// the first 60000 iterations after the warm-up: Y 3, Z 6, the first at iteration 4558) and values
// beyond M.
inline KeySet negativeStreamKeys() {
  KeySet keys = suggestedKeys();
  keys.M = 999999999999999;
  keys.X = 500000000000000;
  keys.Y = 1000000000000;
  keys.Z = 1000000000;
  return keys;
}

// The suggested keys with M 10,007, X 7001, Y 100 and Z 10, whose stream repeats within 300,000
// steps of the warm-up: tail 152,352 and period 138,930.
inline KeySet shortCycleKeys() {
  KeySet keys = suggestedKeys();
  keys.M = 10007;
  keys.X = 7001;
  keys.Y = 100;
  keys.Z = 10;
  return keys;
}

}  // namespace morv::test

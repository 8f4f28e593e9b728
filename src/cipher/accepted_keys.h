#pragma once
// The key set in force with what accepting it derives, and the generator a command starts from:
// "accept, then warm up", as the menu, the batch tool, the tests and the fuzz targets all take it.

#include "cipher/file_cipher.h"
#include "cipher/scramble_table.h"
#include "generator/chaos_generator.h"
#include "generator/warm_up.h"
#include "keys/key_set.h"

namespace morv {

struct AcceptedKeys {
  KeySet keys;
  ScrambleTable table;
  ChaosGenerator generator;

  // Derives from the keys what accepting them gives: the scramble table for BlockSize and
  // BitsPerBlock. Throws Failure for a table size out of range (or its overflow).
  void accept() { deriveFromKeys(keys, table); }

  // Resets the generator from the keys and takes the warm-up of Begin + 31 steps, so that every
  // command under these keys starts from the same state. Throws Failure: an Overflow for a count
  // beyond 16 bits before any step is taken, or the failure of a step under these keys.
  void warmUp() { morv::warmUp(generator, keys); }

  CipherTools tools() { return {keys, generator, table}; }
};

}  // namespace morv

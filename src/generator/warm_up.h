#pragma once
// The steps taken before a command starts, so that every command under one key set begins from
// the same generator state: encryption and decryption meet the same numbers only because of it.

#include <cstdint>

#include "generator/chaos_generator.h"
#include "keys/key_set.h"

namespace morv {

// Begin + 31 rounded to a 16-bit integer, halves to even; "Overflow" outside -32768 to 32767.
std::int16_t warmUpCount(const KeySet& keys);

// Resets the generator from the keys and takes warmUpCount(keys) steps (none when it is 0 or
// less).
void warmUp(ChaosGenerator& generator, const KeySet& keys);

// Takes `count` rounded to a 16-bit integer (halves to even) steps, none when that is 0 or less;
// "Overflow" when the rounded count does not fit. For the further warm-ups a command takes after
// its dialogue.
void takeSteps(ChaosGenerator& generator, double count);

}  // namespace morv

#pragma once
// Menu choice 2: encrypts a file chosen by drive and name into an encrypted file.

#include "cipher/file_cipher.h"

namespace morv {

class Clock;
class Console;
class Drives;
class RandomSource;

// The dialogue (source drive and name, pad answer, destination, confirmation, size check,
// message), then every block with its progress screen, then the elapsed time. It starts over
// after "N" at the confirmation and after a plaintext it refuses (missing, longer than 10,000
// bytes, or with a byte of 128 or more under 7-bit keys); the dialogue draws no generator step,
// so the first block starts from the state the warm-up left. Returns to the menu at once, after
// a notice, for keys whose block size the engines cannot use. File failures throw Failure.
void RunEncryptCommand(Console& console, Drives& drives, Clock& clock, RandomSource& random,
                       const CipherTools& tools);

}  // namespace morv

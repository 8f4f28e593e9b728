#pragma once
// Menu choice 5: the number stream file, written to a file chosen by drive and name.

#include "generator/chaos_generator.h"
#include "keys/key_set.h"

namespace morv {

class Clock;
class Console;
class Drives;

// On the generator as the menu's warm-up left it: the dialogue (drive, file name, raw or integer
// output with N, pagination, the count), the command's own warm-up, then the file with the page
// counter or the countdown on the screen. Returns when the file is in place, without a message
// or a key wait; there is no way back before that. A file that cannot be created or written, and
// a count or warm-up beyond 16 bits, throw Failure for the shell's error routing; the file of
// that name then keeps what it held, since the new one replaces it only once complete.
void RunNumberStreamOutput(Console& console, Drives& drives, Clock& clock, const KeySet& keys,
                           ChaosGenerator& generator);

}  // namespace morv

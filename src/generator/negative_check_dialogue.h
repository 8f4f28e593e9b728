#pragma once
// Menu choice 6: the negative stream check on the screen.

#include "generator/chaos_generator.h"

namespace morv {

class Console;

// On the generator as the warm-up left it: the running counts until a key is pressed, then the
// summary, the notes when there were errors, and a key wait. The generator is left where the
// check stopped.
void RunNegativeStreamCheck(Console& console, ChaosGenerator& generator);

}  // namespace morv

#pragma once
// Menu choice 4: the distribution of d1, d2 or d3 drawn on the graphics screen as it grows.

#include "generator/chaos_generator.h"
#include "keys/key_set.h"

namespace morv {

class Console;

// The colours of the shell's colour scheme the view uses, as doubles rounded when used.
struct ViewColours {
  double NormalForeground = 1;
  double BrightForeground = 1;
  double Background = 0;
};

// The display question (its refusal returns at once after a key), then the section menu until
// "0": each section run draws one value per step from the generator as the warm-up left it until
// a key is pressed, shows the count of values drawn and waits for a key. The counts carry on
// between the runs of one visit; the generator is never reset. Throws a "Subscript out of range"
// Failure after the question when the keys' BlockSize rounds below 0 or above 32767, and what
// the generator's step throws.
void RunDistributionView(Console& console, ChaosGenerator& generator, const KeySet& keys,
                         const ViewColours& colours);

}  // namespace morv

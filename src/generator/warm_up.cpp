/*
 * Brings a generator to a repeatable state by stepping it a rounded number of times.
 */
#include "generator/warm_up.h"

#include "common/whole_number.h"

namespace morv {

namespace {

void stepTimes(ChaosGenerator& generator, int count) {
  for (int i = 1; i <= count; ++i) generator.step();
}

}  // namespace

std::int16_t warmUpCount(const KeySet& keys) { return toInt16(keys.Begin + 31); }

void warmUp(ChaosGenerator& generator, const KeySet& keys) {
  // The count is converted after the reset, so an Overflow leaves the generator reset but
  // unstepped.
  generator.resetFromKeys(keys);
  stepTimes(generator, warmUpCount(keys));
}

void takeSteps(ChaosGenerator& generator, double count) { stepTimes(generator, toInt16(count)); }

}  // namespace morv

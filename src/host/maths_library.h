#pragma once
// The maths library (libm), loaded when the statistics first need it rather than at every start:
// a batch run that loaded it spent some 8 % more than /bin/true does in all, a page fault and a
// mapping at a time.

#include "common/wide_maths.h"

namespace morv {

// The library's long double functions; loads it at the first call. Throws Failure when it cannot
// be loaded or lacks one of them.
const WideMaths& loadedWideMaths();

}  // namespace morv

#pragma once
// The generator and the cipher depend on every double operation being rounded to binary64 on its
// own. These checks stop a build on a platform or with flags that would break that.

#include <cfloat>
#include <limits>

static_assert(std::numeric_limits<double>::is_iec559, "double must be IEEE 754 binary64");
static_assert(std::numeric_limits<double>::digits == 53, "double must have a 53-bit significand");
static_assert(FLT_EVAL_METHOD == 0, "no excess precision may be used for double expressions");
#if defined(__FAST_MATH__)
#error "fast-math reorders and fuses double operations; build without it"
#endif

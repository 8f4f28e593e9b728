#pragma once
// The maths library's functions on long double that the statistics need, as the caller hands
// them over: the program loads the library when an analysis first asks for them
// (host/maths_library.h), since loading it at every start would cost each run more than the rest
// of its own start; a test or a program that links it passes the functions it links.

namespace morv {

struct WideMaths {
  long double (*log)(long double);     // the natural logarithm (logl)
  long double (*exp)(long double);     // e to the power (expl)
  long double (*lgamma)(long double);  // ln |Gamma| (lgammal), which also sets signgam
};

}  // namespace morv

#pragma once
// The maths library's functions, for every computation of the program that needs one beyond the
// four operations, floor and the like. The C library keeps them in a library of its own, and the
// loader spent a tenth of a short run (`--version`, a one-file encrypt) opening it at every start
// although such runs call none of them: it is opened when one is first called (common/maths.cpp),
// and each function here is the maths library's own, called with the same arguments, so every
// result is the one <cmath> gives, bit for bit. A call on constants only, such as std::log(2.0),
// may stay in <cmath>: the compiler works it out, and the program does not call the library.

namespace morv::maths {

double erfc(double x);
long double exp(long double x);
int ilogb(double x);
// The logarithm of |Gamma(x)|, with the sign of Gamma(x) in *sign (lgammal_r).
long double logGamma(long double x, int* sign);
long long llround(double x);
double log(double x);
long double log(long double x);
double log10(double x);
long lround(double x);
double nearbyint(double x);
double nextafter(double from, double towards);
double pow(double base, double power);
double scalbn(double x, int power);
double sqrt(double x);
long double sqrt(long double x);

}  // namespace morv::maths

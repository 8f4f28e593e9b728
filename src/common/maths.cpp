/*
 * Calls the system's maths library through pointers looked up at run time. The first call to a
 * wrapper makes functions() run load(), which opens the library and fills the whole table or
 * throws; later calls only read the table. A wrapper can therefore throw a Failure of kind Other
 * that has nothing to do with its argument.
 */
#include "common/maths.h"

#include <dlfcn.h>
#include <gnu/lib-names.h>

#include <string>

#include "common/failure.h"

namespace morv::maths {

namespace {

// Each type must match the C signature of the symbol load() finds for it: the cast in find() is
// unchecked, so a mismatch would compile and then call wrongly.
struct Functions {
  double (*erfc)(double);
  long double (*expl)(long double);
  int (*ilogb)(double);
  long double (*lgammal_r)(long double, int*);
  long long (*llround)(double);
  double (*log)(double);
  long double (*logl)(long double);
  double (*log10)(double);
  long (*lround)(double);
  double (*nearbyint)(double);
  double (*nextafter)(double, double);
  double (*pow)(double, double);
  double (*scalbn)(double, int);
  double (*sqrt)(double);
  long double (*sqrtl)(long double);
};

std::string loaderMessage() {
  // Reading dlerror also clears it, so the message is fetched once and kept.
  const char* message = ::dlerror();
  return message != nullptr ? message : "no reason given";
}

// Drops any earlier loader error first, so that a message reported here belongs to this lookup.
template <typename T>
void find(void* library, const char* name, T& function) {
  ::dlerror();
  function = reinterpret_cast<T>(::dlsym(library, name));
  if (function == nullptr) {
    throw Failure(std::string("the maths library (" LIBM_SO ") has no ") + name + ": " +
                  loaderMessage());
  }
}

Functions load() {
  // Never closed: the functions are called until the process ends.
  void* library = ::dlopen(LIBM_SO, RTLD_NOW | RTLD_LOCAL);
  // RTLD_NOW makes unresolved symbols fail here instead of at some later call.
  if (library == nullptr) {
    throw Failure("the maths library (" LIBM_SO ") cannot be loaded: " + loaderMessage());
  }
  Functions loaded{};
  find(library, "erfc", loaded.erfc);
  find(library, "expl", loaded.expl);
  find(library, "ilogb", loaded.ilogb);
  find(library, "lgammal_r", loaded.lgammal_r);
  find(library, "llround", loaded.llround);
  find(library, "log", loaded.log);
  find(library, "logl", loaded.logl);
  find(library, "log10", loaded.log10);
  find(library, "lround", loaded.lround);
  find(library, "nearbyint", loaded.nearbyint);
  find(library, "nextafter", loaded.nextafter);
  find(library, "pow", loaded.pow);
  find(library, "scalbn", loaded.scalbn);
  find(library, "sqrt", loaded.sqrt);
  find(library, "sqrtl", loaded.sqrtl);
  return loaded;
}

// Loaded once, by whichever thread calls first; a failure is thrown to that caller and the next
// call tries again.
const Functions& functions() {
  static const Functions loaded = load();
  return loaded;
}

}  // namespace

double erfc(double x) { return functions().erfc(x); }
long double exp(long double x) { return functions().expl(x); }
int ilogb(double x) { return functions().ilogb(x); }
// The sign of gamma comes back through the pointer, not through C's global signgam, so threads do
// not disturb each other: for x = -0.5 the sign is -1.
long double logGamma(long double x, int* sign) { return functions().lgammal_r(x, sign); }
long long llround(double x) { return functions().llround(x); }
double log(double x) { return functions().log(x); }
long double log(long double x) { return functions().logl(x); }
double log10(double x) { return functions().log10(x); }
long lround(double x) { return functions().lround(x); }
// Follows the current rounding mode, by default halves to even: 2.5 gives 2, where lround gives 3.
double nearbyint(double x) { return functions().nearbyint(x); }
double nextafter(double from, double towards) { return functions().nextafter(from, towards); }
double pow(double base, double power) { return functions().pow(base, power); }
double scalbn(double x, int power) { return functions().scalbn(x, power); }
double sqrt(double x) { return functions().sqrt(x); }
long double sqrt(long double x) { return functions().sqrtl(x); }

}  // namespace morv::maths

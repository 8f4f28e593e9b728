#include "host/maths_library.h"

#include "host/loaded_library.h"

namespace morv {

const WideMaths& loadedWideMaths() {
  using Function = long double (*)(long double);
  static const WideMaths maths = [] {
    static const LoadedLibrary library("libm.so.6", "maths library");
    return WideMaths{library.symbol<Function>("logl"), library.symbol<Function>("expl"),
                     library.symbol<Function>("lgammal")};
  }();
  return maths;
}

}  // namespace morv

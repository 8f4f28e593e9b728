#include "host/loaded_library.h"

#include <dlfcn.h>

#include "common/failure.h"

namespace morv {

namespace {

std::string loaderMessage() {
  const char* message = ::dlerror();
  return message != nullptr ? message : "no reason given";
}

}  // namespace

LoadedLibrary::LoadedLibrary(const char* fileName, const char* what)
    : handle_(::dlopen(fileName, RTLD_NOW | RTLD_LOCAL)), fileName_(fileName), what_(what) {
  if (handle_ == nullptr) {
    throw Failure("the " + what_ + " (" + fileName_ + ") cannot be loaded: " + loaderMessage());
  }
}

void* LoadedLibrary::address(const char* name) const {
  ::dlerror();
  void* found = ::dlsym(handle_, name);
  if (found == nullptr) {
    throw Failure("the " + what_ + " (" + fileName_ + ") has no " + name + ": " + loaderMessage());
  }
  return found;
}

}  // namespace morv

#pragma once
// A shared library loaded when first needed, not at every start: the terminal and picture
// libraries serve the interactive program and the plot alone, and a batch run that loaded them
// (with the libraries they bring) spent a third of its few milliseconds doing so.

#include <string>

namespace morv {

class LoadedLibrary final {
 public:
  // Loads the library by its file name (its soname, such as "libpng16.so.16"). Throws Failure
  // naming it and what the loader says when it cannot be loaded; `what` says what it is for.
  LoadedLibrary(const char* fileName, const char* what);
  // Libraries stay loaded for the life of the process: their code may still be running in
  // handlers and threads they started.
  ~LoadedLibrary() = default;
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // The address of a symbol of the library (or of the libraries it needs), cast to T. Throws
  // Failure when the library has no such symbol.
  template <typename T>
  T symbol(const char* name) const {
    return reinterpret_cast<T>(address(name));
  }

 private:
  void* address(const char* name) const;

  void* handle_;
  std::string fileName_;
  std::string what_;
};

}  // namespace morv

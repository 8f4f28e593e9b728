#pragma once
// Clearing the bytes of plaintexts and keys before their memory goes back to the allocator, so
// that they do not linger where a later allocation, a swap file or a debugger could find them.

#include <string.h>

#include <cstddef>
#include <string>

namespace morv {

// Sets the bytes to zero; the compiler may not drop the stores as dead.
inline void wipeBytes(void* bytes, std::size_t size) noexcept {
  if (size != 0) ::explicit_bzero(bytes, size);
}

// Sets every byte the string's buffer holds, up to its capacity, to zero.
inline void wipeString(std::string& text) noexcept { wipeBytes(text.data(), text.capacity()); }

// Wipes a string when the scope that holds it ends, however it ends.
class WipeOnExit final {
 public:
  explicit WipeOnExit(std::string& text) noexcept : text_(text) {}
  ~WipeOnExit() { wipeString(text_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string& text_;
};

}  // namespace morv

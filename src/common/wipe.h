#pragma once
// Clearing secrets from memory before it is given back: a plaintext or a key left in a freed
// buffer can end up in a later allocation's bytes, a core dump or swap.

#include <cstddef>
#include <string>

namespace morv {

// Overwrites `size` bytes at `data` with zeros. Unlike memset, the compiler may not drop it as
// a dead store when the memory is about to be freed, which is the only time it matters.
void wipeBytes(void* data, std::size_t size) noexcept;

// Zeros all the bytes of the string's buffer, up to its capacity (a string cut shorter keeps its
// old bytes beyond its size), and leaves it empty with the same buffer. The buffers it had before
// it last grew were freed as they were: reserve the room first where that matters.
void wipeString(std::string& text) noexcept;

// Wipes a string (wipeString) when the scope ends, however it ends. The string must outlive the
// guard. A string moved from is empty and its bytes went with the move: guard the one that holds
// them.
//
//   std::string plaintext = decrypt(...);
//   const WipeOnExit wipePlaintext(plaintext);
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

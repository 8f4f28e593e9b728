#pragma once
// Clearing secrets from memory before it is given back: a plaintext or a key left in a freed
// buffer can end up in a later allocation's bytes, a core dump or swap.

#include <cstddef>
#include <string>

namespace morv {

// Overwrites `size` bytes at `data` with zeros. Unlike memset, the compiler may not drop it as
// a dead store when the memory is about to be freed, which is the only time it matters. With a
// size of 0, `data` may be null.
void wipeBytes(void* data, std::size_t size) noexcept;

// Zeros all the bytes of the string's buffer, up to its capacity (a string cut shorter keeps its
// old bytes beyond its size), and leaves it empty with the same buffer. The buffers it had before
// it last grew were freed as they were: reserve the room first where that matters.
void wipeString(std::string& text) noexcept;

// How much of the stack wipeStackBelow clears: some three times what the deepest calls of a batch
// run take (a default stack holds 8 MiB).
inline constexpr std::size_t kWipedStackBytes = 128 * 1024;

// Zeros the vector registers (wipeVectorRegisters), then kWipedStackBytes of the stack below the
// caller's frame, where the calls it has made (and that have returned) left their locals: the
// parts of a plaintext or a key text that passed through them. Call it once the work with
// secrets is done, in the thread that did it.
void wipeStackBelow() noexcept;

// Zeros the thread's vector registers (on x86-64: xmm, ymm and zmm, as many as the CPU has). The
// C library's copies move a text through them (on AVX-512 machines through zmm16 to zmm31, which
// nothing else of the program touches), so the last key text copied would stay there to the end,
// and a dump of the process shows the registers as they are.
void wipeVectorRegisters() noexcept;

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

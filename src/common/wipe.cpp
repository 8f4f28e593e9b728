#include "common/wipe.h"

#include <string.h>

namespace morv {

// explicit_bzero takes no null pointer, which an empty room may be (an empty vector's data()).
void wipeBytes(void* data, std::size_t size) noexcept {
  if (size != 0) ::explicit_bzero(data, size);
}

void wipeString(std::string& text) noexcept {
  // Growing to the capacity allocates nothing, and makes every byte of the buffer one that may be
  // written through data().
  text.resize(text.capacity());
  wipeBytes(text.data(), text.size());
  text.clear();
}

// Not inlined, so that its room lies below the caller's frame, where the returned calls were.
[[gnu::noinline]] void wipeStackBelow() noexcept {
  unsigned char room[kWipedStackBytes];
  wipeBytes(room, sizeof room);
}

}  // namespace morv

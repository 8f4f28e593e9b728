#pragma once
// The home of a secret text (a key file's text, a plaintext): a buffer that wipes every room it
// gives back. A std::string that grows by += leaves each smaller buffer behind as it was, and a
// short one keeps its bytes inside the object, wherever that stood; neither can be wiped after
// the fact.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "common/wipe.h"

namespace morv {

// An allocator that wipes each buffer before it frees it, so that a container leaves nothing of
// what it held in the rooms it moves out of as it grows, nor in its last one.
template <typename T>
struct WipingAllocator {
  using value_type = T;

  WipingAllocator() = default;
  template <typename U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}  // NOLINT: allocators convert implicitly

  T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
  void deallocate(T* room, std::size_t count) noexcept {
    wipeBytes(room, count * sizeof(T));
    std::allocator<T>().deallocate(room, count);
  }

  friend bool operator==(const WipingAllocator&, const WipingAllocator&) noexcept { return true; }
};

// A text whose bytes are only ever in rooms of its own on the heap, each wiped when given back:
// as it grows, when it is cleared, moved over or destroyed. A move hands the room on whole.
// Copies are made only on purpose (copy()), since each is one more place the secret stands.
class SecretText final {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view text) { *this += text; }
  SecretText(SecretText&&) noexcept = default;
  SecretText& operator=(SecretText&&) noexcept = default;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() = default;

  SecretText copy() const { return SecretText(view()); }

  void reserve(std::size_t size) { bytes_.reserve(size); }
  SecretText& operator+=(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  SecretText& operator+=(char c) {
    bytes_.push_back(c);
    return *this;
  }
  // Wipes the bytes and keeps the room.
  void clear() noexcept {
    wipeBytes(bytes_.data(), bytes_.size());
    bytes_.clear();
  }
  // Cuts the text to `size` bytes, wiping those cut off, or grows it with zeros: room to read
  // into through data().
  void resize(std::size_t size) {
    if (size < bytes_.size()) wipeBytes(bytes_.data() + size, bytes_.size() - size);
    bytes_.resize(size);
  }

  char* data() noexcept { return bytes_.data(); }
  std::string_view view() const noexcept { return {bytes_.data(), bytes_.size()}; }
  operator std::string_view() const noexcept { return view(); }
  std::size_t size() const noexcept { return bytes_.size(); }
  bool empty() const noexcept { return bytes_.empty(); }

  friend bool operator==(const SecretText& text, std::string_view other) noexcept {
    return text.view() == other;
  }

 private:
  std::vector<char, WipingAllocator<char>> bytes_;
};

}  // namespace morv

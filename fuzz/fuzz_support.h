#pragma once
// What the fuzz targets share: the check of an invariant and a reader of the input's bytes.
//
// Each target defines LLVMFuzzerTestOneInput. Built with clang and -fsanitize=fuzzer it is a
// fuzzer; built with replay_main.cpp it runs the files of its corpus once each, as a test.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace morv::fuzz {

// A broken invariant: says which and aborts, which the fuzzer records as a finding (with the
// input that caused it) and the replay program as a failed test.
inline void check(bool holds, const char* invariant, std::string_view detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s", invariant);
  if (!detail.empty()) {
    std::fprintf(stderr, " [%.*s]", static_cast<int>(detail.size()), detail.data());
  }
  std::fputc('\n', stderr);
  std::abort();
}

// Takes the input apart: a few leading bytes choose what a run does, the rest is the text read.
class Input final {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}

  // The next byte, or 0 once the input is used up.
  std::uint8_t byte() {
    if (position_ >= bytes_.size()) return 0;
    return static_cast<std::uint8_t>(bytes_[position_++]);
  }
  bool empty() const { return position_ >= bytes_.size(); }
  // Everything not yet taken.
  std::string_view rest() {
    const std::string_view left = bytes_.substr(position_);
    position_ = bytes_.size();
    return left;
  }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

}  // namespace morv::fuzz

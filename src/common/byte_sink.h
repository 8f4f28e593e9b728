#pragma once
// Where a core's output bytes go: a file being written, standard output, or a string in memory.

#include <string>
#include <string_view>
#include <utility>

#include "common/wipe.h"

namespace morv {

class ByteSink {
 public:
  ByteSink() = default;
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;
  virtual ~ByteSink() = default;

  // Appends the bytes. Throws Failure when they cannot be written.
  virtual void write(std::string_view bytes) = 0;
};

// Collects the bytes in a string: a file built in memory, or what a test compares.
class StringSink final : public ByteSink {
 public:
  // Room for `expected` bytes from the start: a plaintext that grows by copies would leave
  // copies of itself behind that nothing wipes.
  explicit StringSink(std::size_t expected = 0) { bytes_.reserve(expected); }
  ~StringSink() override { wipeString(bytes_); }
  StringSink(const StringSink&) = delete;
  StringSink& operator=(const StringSink&) = delete;

  void write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }
  // The bytes, which the sink no longer holds.
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

}  // namespace morv

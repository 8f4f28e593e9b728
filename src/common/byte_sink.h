#pragma once
// Where a core's output bytes go: a file being written, standard output, or a string in memory.

#include <string_view>
#include <utility>

#include "common/secret_text.h"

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

// Collects the bytes in memory: a file built there, or what a test compares. They may be a
// plaintext or a key text, so they stand in a SecretText, each room wiped when given back.
class StringSink final : public ByteSink {
 public:
  // Room for `expected` bytes from the start, so that the bytes are not copied as they grow.
  explicit StringSink(std::size_t expected = 0) { bytes_.reserve(expected); }

  void write(std::string_view bytes) override { bytes_ += bytes; }
  std::string_view bytes() const { return bytes_; }
  // The bytes, which the sink no longer holds.
  SecretText take() { return std::move(bytes_); }

 private:
  SecretText bytes_;
};

}  // namespace morv

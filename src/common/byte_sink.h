#pragma once
// Where a core's output bytes go: a file being written, standard output, or a string in memory.

#include <string>
#include <string_view>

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
  void write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace morv

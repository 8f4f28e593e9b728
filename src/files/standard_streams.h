#pragma once
// The program's standard input, output and error as text channels of its own (common/
// text_channel.h), made only when a command needs them. Their buffer is wiped when freed, as what
// passes through it may be a plaintext, and a descriptor left non-blocking by the program that
// started this one is waited on rather than taken for a failure. They are not the C++ library's
// streams, which would bring that library's locales into the program; nor <iostream>
// (scripts/check-layers refuses it), whose eight standard streams would be built before main at
// every start.
//
// They behave as the library's would for this program: the output is buffered and flushed by
// flush, before input is read and before anything goes to the error stream; the error stream
// writes each piece at once. A read or write that fails leaves the channel failed, with the
// system's error number for the message (error()).

#include <cstddef>

#include "common/secret_text.h"
#include "common/text_channel.h"

namespace morv {

// Output to a descriptor that stays open (the process's own). Buffered, it holds up to 64 KiB
// before it writes them; unbuffered, it writes each piece as it comes. `before`, when given, is
// flushed before anything is written here (the output that the error stream follows).
class DescriptorOutput final : public TextOutput {
 public:
  enum class Buffering { Buffered, Unbuffered };
  DescriptorOutput(int fd, Buffering buffering, TextOutput* before = nullptr)
      : fd_(fd), buffered_(buffering == Buffering::Buffered), before_(before) {}
  // Flushes; a failure then is not reported (call flush() to see it).
  ~DescriptorOutput() override { flush(); }

 protected:
  bool put(std::string_view text) override;
  bool send() override;

 private:
  int fd_;
  bool buffered_;
  TextOutput* before_;
  SecretText buffer_;  // room taken as the writes come: most runs leave a stream unused
  std::size_t held_ = 0;
};

// Input from a descriptor that stays open, read straight into the caller's room. `before`, when
// given, is flushed before each read (what was printed shows before input is waited for).
class DescriptorInput final : public TextInput {
 public:
  explicit DescriptorInput(int fd, TextOutput* before = nullptr) : fd_(fd), before_(before) {}

 protected:
  long take(char* into, std::size_t size) override;

 private:
  int fd_;
  TextOutput* before_;
};

class StandardStreams final {
 public:
  StandardStreams();
  // Flushes the output; a failure then is not reported (call out().flush() to see it).
  ~StandardStreams() = default;
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;

  TextInput& in() { return in_; }
  TextOutput& out() { return out_; }
  TextOutput& err() { return err_; }

 private:
  // Made in this order and destroyed in the reverse: the error stream, then the output flushed.
  DescriptorOutput out_;
  DescriptorOutput err_;
  DescriptorInput in_;
};

// Writes all of `text` to the descriptor; false (with errno) when a write fails.
bool writeWhole(int fd, const char* text, std::size_t size);

}  // namespace morv

#pragma once
// Text on its way out of the batch tool (reports, help, outputs on standard output, messages)
// and bytes on their way in (standard input): the process's own descriptors
// (files/standard_streams.h), or strings in memory for a caller of its own. Not the C++
// library's streams: those bring the library's locales into the program, built and relocated at
// every start, and this program writes only ASCII numbers and bytes as they are.
//
// A channel that failed stays failed and writes nothing more, as a stream that went bad; it
// keeps the system's error number of the failure where it has one.

#include <charconv>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace morv {

class TextOutput {
 public:
  TextOutput() = default;
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;
  virtual ~TextOutput() = default;

  TextOutput& write(std::string_view text) {
    if (good_ && !text.empty() && !put(text)) good_ = false;
    return *this;
  }
  TextOutput& operator<<(std::string_view text) { return write(text); }
  TextOutput& operator<<(char c) { return write(std::string_view(&c, 1)); }
  // A whole number in decimal digits, a minus sign before a negative one.
  template <std::integral Number>
  requires(!std::same_as<Number, bool> && !std::same_as<Number, char> &&
           !std::same_as<Number, signed char> && !std::same_as<Number, unsigned char>) TextOutput&
  operator<<(Number number) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
    return write(std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
  }
  // A double with six significant digits, in the shorter of the two forms (printf's %g): what
  // a C++ stream writes by default.
  TextOutput& operator<<(double number) {
    char digits[32];
    const std::to_chars_result end =
        std::to_chars(digits, digits + sizeof digits, number, std::chars_format::general, 6);
    return write(std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
  }

  // Sends on what the channel holds. False when anything written to it so far could not be.
  bool flush() {
    if (good_ && !send()) good_ = false;
    return good_;
  }
  bool good() const { return good_; }
  // The error number (errno) of the failure; 0 when there was none, or the channel keeps none.
  int error() const { return error_; }

 protected:
  // Each gives false when the text could not be taken, after keeping the error number (failed).
  virtual bool put(std::string_view text) = 0;
  virtual bool send() { return true; }
  bool failed(int error) {
    error_ = error;
    return false;
  }

 private:
  bool good_ = true;
  int error_ = 0;
};

class TextInput {
 public:
  TextInput() = default;
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;
  virtual ~TextInput() = default;

  // Reads `size` bytes into `into`, or as many as come before the end; how many. After a failure
  // (bad) it reads no more.
  std::size_t read(char* into, std::size_t size) {
    std::size_t got = 0;
    while (!bad_ && got < size) {
      const long taken = take(into + got, size - got);
      if (taken < 0) bad_ = true;
      if (taken <= 0) break;
      got += static_cast<std::size_t>(taken);
    }
    return got;
  }
  bool bad() const { return bad_; }
  // The error number (errno) of the failure; 0 when there was none, or the channel keeps none.
  int error() const { return error_; }

 protected:
  // Up to `size` bytes: how many (0 at the end), or -1 after keeping the error number (failed).
  virtual long take(char* into, std::size_t size) = 0;
  long failed(int error) {
    error_ = error;
    return -1;
  }

 private:
  bool bad_ = false;
  int error_ = 0;
};

// What is written, in memory.
class StringOutput final : public TextOutput {
 public:
  const std::string& str() const { return text_; }
  // What is written so far, which the output then no longer holds.
  std::string take() { return std::exchange(text_, {}); }

 protected:
  bool put(std::string_view text) override {
    text_ += text;
    return true;
  }

 private:
  std::string text_;
};

// The bytes of a string, then the end.
class StringInput final : public TextInput {
 public:
  explicit StringInput(std::string text = "") : text_(std::move(text)) {}

 protected:
  long take(char* into, std::size_t size) override {
    const std::size_t count = text_.copy(into, size, next_);
    next_ += count;
    return static_cast<long>(count);
  }

 private:
  std::string text_;
  std::size_t next_ = 0;
};

}  // namespace morv

#pragma once
// The program's standard input, output and error as C++ streams of its own, made only when a
// command needs them. They do what the library's cannot: their buffers are wiped when freed, as
// what passes through them may be a plaintext, and a descriptor left non-blocking by the program
// that started this one is waited on rather than taken for a failure. They also keep <iostream>
// out of the program (scripts/check-layers refuses it), whose eight standard streams and locales
// would be built before main at every start, some 35 microseconds, whether or not the command
// prints anything.
//
// They behave as the library's would for this program: the output is buffered and flushed by
// flush, before input is read and before anything goes to the error stream; the error stream
// writes at the end of each output operation. A read or write that fails sets badbit on the stream,
// and the stream keeps the system's error number for the message (streamError).

#include <istream>
#include <memory>
#include <ostream>

namespace morv {

class StandardStreams final {
 public:
  StandardStreams();
  // Flushes the output; a failure then is not reported (call out().flush() to see it).
  ~StandardStreams();
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;

  std::istream& in() { return in_; }
  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }

 private:
  std::unique_ptr<std::streambuf> inBuffer_;
  std::unique_ptr<std::streambuf> outBuffer_;
  std::unique_ptr<std::streambuf> errBuffer_;
  std::istream in_;
  std::ostream out_;
  std::ostream err_;
};

// The error number (errno) of the last read or write that failed on one of the streams of a
// StandardStreams; 0 when none failed, and for every other stream.
int streamError(const std::ios& stream);

// Writes all of `text` to the descriptor; false (with errno) when a write fails.
bool writeWhole(int fd, const char* text, std::size_t size);

}  // namespace morv

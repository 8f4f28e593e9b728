#include "files/standard_streams.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/secret_text.h"

namespace morv {

namespace {

// Whether the descriptor may have come non-blocking from the program that started this one:
// "not yet" from such a descriptor is neither the end nor a failure, and is waited out.
bool notYet(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Waits until `fd` is ready for `events`; false (with errno) when the wait itself fails.
bool waitUntilReady(int fd, short events) {
  pollfd ready{fd, events, 0};
  while (::poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

constexpr std::size_t kBufferBytes = 64 * 1024;

// A buffer over a descriptor that stays open (the process's own), which keeps the error number of
// the last read or write that failed.
class DescriptorBuffer : public std::streambuf {
 public:
  int error() const noexcept { return error_; }

 protected:
  // Keeps errno; the value given back tells the stream that the call failed.
  int failed() noexcept {
    error_ = errno;
    return -1;
  }

 private:
  int error_ = 0;
};

// The room of a stream's buffer is taken at its first read or write: most runs leave one or two of
// the three streams unused. What passes through it may be a plaintext: it is a SecretText.

// An output buffer over a descriptor.
class DescriptorOutput final : public DescriptorBuffer {
 public:
  explicit DescriptorOutput(int fd) : fd_(fd) {}
  ~DescriptorOutput() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (buffer_.empty()) {
      buffer_.resize(kBufferBytes);
      setp(buffer_.data(), buffer_.data() + kBufferBytes);
    }
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

  int sync() override {
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    setp(pbase(), epptr());
    return writeWhole(fd_, pbase(), size) ? 0 : failed();
  }

 private:
  int fd_;
  SecretText buffer_;
};

// An input buffer over a descriptor. A read that fails is not the end of the input: the stream
// that reads through it takes the exception as a failure of its own (badbit), which the reader
// reports, rather than going on with what came before.
class DescriptorInput final : public DescriptorBuffer {
 public:
  explicit DescriptorInput(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (buffer_.empty()) buffer_.resize(kBufferBytes);
    ssize_t got;
    for (;;) {
      got = ::read(fd_, buffer_.data(), kBufferBytes);
      if (got >= 0) break;
      if (errno == EINTR || (notYet(errno) && waitUntilReady(fd_, POLLIN))) continue;
      failed();
      throw std::system_error(error(), std::generic_category(), "read");
    }
    if (got == 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(*gptr());
  }

 private:
  int fd_;
  SecretText buffer_;
};

}  // namespace

int streamError(const std::ios& stream) {
  const auto* buffer = dynamic_cast<const DescriptorBuffer*>(stream.rdbuf());
  return buffer == nullptr ? 0 : buffer->error();
}

bool writeWhole(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, text, size);
    if (written < 0 && (errno == EINTR || (notYet(errno) && waitUntilReady(fd, POLLOUT)))) {
      continue;
    }
    if (written < 0) return false;
    text += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

StandardStreams::StandardStreams()
    : inBuffer_(new DescriptorInput(STDIN_FILENO)),
      outBuffer_(new DescriptorOutput(STDOUT_FILENO)),
      errBuffer_(new DescriptorOutput(STDERR_FILENO)),
      in_(inBuffer_.get()),
      out_(outBuffer_.get()),
      err_(errBuffer_.get()) {
  // As the library's own: reading or reporting first shows what was printed before it.
  in_.tie(&out_);
  err_.tie(&out_);
  err_.setf(std::ios_base::unitbuf);
}

StandardStreams::~StandardStreams() {
  err_.flush();
  out_.flush();
}

}  // namespace morv

#include "files/standard_streams.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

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

}  // namespace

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

bool DescriptorOutput::put(std::string_view text) {
  if (before_ != nullptr) before_->flush();
  if (!buffered_) return writeWhole(fd_, text.data(), text.size()) || failed(errno);
  if (held_ + text.size() > kBufferBytes && !send()) return false;
  if (text.size() >= kBufferBytes) {
    return writeWhole(fd_, text.data(), text.size()) || failed(errno);
  }
  // The room grows with what is held, up to the whole buffer: a run that writes a few kilobytes
  // then touches (and wipes) only those, not 64 KiB of fresh pages.
  const std::size_t needed = held_ + text.size();
  if (buffer_.size() < needed) {
    buffer_.resize(std::min(kBufferBytes, std::max(needed, 2 * buffer_.size())));
  }
  std::memcpy(buffer_.data() + held_, text.data(), text.size());
  held_ += text.size();
  return true;
}

bool DescriptorOutput::send() {
  const std::size_t size = std::exchange(held_, 0);
  return writeWhole(fd_, buffer_.data(), size) || failed(errno);
}

long DescriptorInput::take(char* into, std::size_t size) {
  if (before_ != nullptr) before_->flush();
  for (;;) {
    const ssize_t got = ::read(fd_, into, size);
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR || (notYet(errno) && waitUntilReady(fd_, POLLIN))) continue;
    return failed(errno);
  }
}

StandardStreams::StandardStreams()
    : out_(STDOUT_FILENO, DescriptorOutput::Buffering::Buffered),
      // As the library's own: reporting or reading first shows what was printed before it.
      err_(STDERR_FILENO, DescriptorOutput::Buffering::Unbuffered, &out_),
      in_(STDIN_FILENO, &out_) {}

}  // namespace morv

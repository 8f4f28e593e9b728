#pragma once
// A writer for a named pipe made by a test: a thread that opens the pipe once a reader has it
// open, writes the given bytes and closes it. It gives up after a few seconds without a reader,
// so that a reader that never comes fails the test instead of hanging it.

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

namespace morv::test {

class PipeWriter final {
 public:
  // Opens the pipe no sooner than `delay` from now.
  PipeWriter(std::filesystem::path pipe, std::string bytes,
             std::chrono::milliseconds delay = std::chrono::milliseconds(0))
      : thread_([pipe = std::move(pipe), bytes = std::move(bytes), delay] {
          // A reader that stops at its cap closes the pipe under the writer: the write then fails
          // with EPIPE here instead of ending the test's process by SIGPIPE.
          sigset_t pipeSignal;
          sigemptyset(&pipeSignal);
          sigaddset(&pipeSignal, SIGPIPE);
          pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
          std::this_thread::sleep_for(delay);
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
          int fd = -1;
          // Opening without blocking fails with ENXIO for as long as there is no reader.
          while ((fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
                 std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
          if (fd < 0) return;
          ::fcntl(fd, F_SETFL, 0);
          std::string_view rest = bytes;
          while (!rest.empty()) {
            const ssize_t written = ::write(fd, rest.data(), rest.size());
            if (written <= 0) break;
            rest.remove_prefix(static_cast<std::size_t>(written));
          }
          ::close(fd);
        }) {}
  ~PipeWriter() { thread_.join(); }
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

 private:
  std::thread thread_;
};

}  // namespace morv::test

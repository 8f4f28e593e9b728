#include "files/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace morv {
namespace {

// Each check runs in a child process, which puts its own descriptors in place of 0 and 1 and
// exits with 0 when the streams behaved as they should.

// A program that started this one may have left its pipes non-blocking: a read or a write that
// cannot go on yet waits, and loses nothing.
TEST(StandardStreams, WaitOutNonBlockingDescriptors) {
  EXPECT_EXIT(
      {
        int input[2];
        int output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0) ::_exit(2);
        ::fcntl(input[0], F_SETFL, O_NONBLOCK);
        ::fcntl(output[1], F_SETFL, O_NONBLOCK);
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        ::close(input[0]);
        ::close(output[1]);
        const std::string sent(300'000, 'x');
        std::thread lateWriter([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          (void)!::write(input[1], "late bytes", 10);
          ::close(input[1]);
        });
        std::string received;
        std::thread slowReader([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          char chunk[4096];
          while (received.size() < sent.size()) {
            const ssize_t got = ::read(output[0], chunk, sizeof chunk);
            if (got <= 0) break;
            received.append(chunk, static_cast<std::size_t>(got));
          }
        });
        bool good = false;
        {
          StandardStreams streams;
          std::string read(100, '\0');
          const std::size_t got = streams.in().read(read.data(), 100);
          good = !streams.in().bad() && read.substr(0, 10) == "late bytes" && got == 10;
          streams.out() << sent;
          good = good && streams.out().flush();
        }
        // The reader's end of the output then sees the end even when a write was lost.
        ::close(STDOUT_FILENO);
        lateWriter.join();
        slowReader.join();
        ::_exit(good && received == sent ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A read that fails is no end of the input: the stream is bad, which its reader reports, and
// keeps the system's error for the report.
TEST(StandardStreams, AFailedReadMakesTheInputBad) {
  EXPECT_EXIT(
      {
        // Reading a folder fails with EISDIR.
        const int folder = ::open(".", O_RDONLY | O_DIRECTORY);
        if (folder < 0) ::_exit(2);
        ::dup2(folder, STDIN_FILENO);
        StandardStreams streams;
        const bool goodBefore = streams.in().error() == 0;
        char bytes[16];
        streams.in().read(bytes, sizeof bytes);
        ::_exit(goodBefore && streams.in().bad() && streams.in().error() == EISDIR ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A write that fails makes the output fail and keeps the system's error: a pipe whose reader is
// gone (with SIGPIPE ignored, as a caller may leave it), a closed descriptor. A failed output
// writes nothing more.
TEST(StandardStreams, AFailedWriteKeepsTheSystemsError) {
  EXPECT_EXIT(
      {
        ::signal(SIGPIPE, SIG_IGN);
        int output[2];
        if (::pipe(output) != 0) ::_exit(2);
        ::close(output[0]);
        ::dup2(output[1], STDOUT_FILENO);
        bool broken = false;
        {
          StandardStreams streams;
          streams.out() << "to no reader";
          broken = !streams.out().flush() && streams.out().error() == EPIPE;
        }
        ::close(STDOUT_FILENO);
        StandardStreams streams;
        streams.out() << "to no descriptor";
        const bool closed = !streams.out().flush() && streams.out().error() == EBADF;
        ::_exit(broken && closed ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// What goes to the error stream comes after what was printed before it, and reading waits only
// once what was printed is out: the output is flushed first, as the library's tied streams are.
TEST(StandardStreams, ErrorsAndReadsComeAfterWhatWasPrinted) {
  EXPECT_EXIT(
      {
        int both[2];
        int input[2];
        if (::pipe(both) != 0 || ::pipe(input) != 0) ::_exit(2);
        ::dup2(both[1], STDOUT_FILENO);
        ::dup2(both[1], STDERR_FILENO);
        ::close(both[1]);
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[0]);
        ::close(input[1]);  // the input is at its end at once
        std::string seenBeforeRead;
        {
          StandardStreams streams;
          streams.out() << "out 1, ";
          streams.err() << "err 1, ";
          streams.out() << "out 2, ";
          char byte;
          streams.in().read(&byte, 1);
          char seen[64];
          const ssize_t got = ::read(both[0], seen, sizeof seen);
          if (got > 0) seenBeforeRead.assign(seen, static_cast<std::size_t>(got));
          streams.out() << "out 3";
        }
        ::close(STDOUT_FILENO);
        ::close(STDERR_FILENO);
        char rest[64];
        const ssize_t got = ::read(both[0], rest, sizeof rest);
        const std::string after = got > 0 ? std::string(rest, static_cast<std::size_t>(got)) : "";
        ::_exit(seenBeforeRead == "out 1, err 1, out 2, " && after == "out 3" ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace morv

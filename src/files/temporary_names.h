#pragma once
// The names of temporary files that hold bytes on their way to an output: a signal that ends the
// program removes them before it ends it, so that no copy of a plaintext stays behind under a
// hidden name. Files made without a name (where the file system can) need none of this; a named
// one is registered from just before it is created until it is renamed or removed.

#include <chrono>
#include <csignal>
#include <cstddef>
#include <string_view>

namespace morv {

struct TemporaryNameSlot;  // the table's entry for a name (temporary_names.cpp)

// A registered name; releases it when destroyed. The folder descriptor must stay open while the
// name is registered (the writer holds its folder for as long).
//
// A file is made under the name between the constructor and made(): while any thread is in that
// stretch, a signal's handler waits before it removes the names, and once a signal has come no
// thread enters it (it waits for the end instead), so that no file is made under a name the
// handler has already passed.
class TemporaryName final {
 public:
  // Registers `name` in the folder open as `folderFd`. The table grows with the names, so every
  // name is registered or none is: throws std::bad_alloc when it cannot grow, and
  // std::invalid_argument for a name longer than kMaxName bytes, and then no file may be made.
  TemporaryName(int folderFd, std::string_view name);
  // The file is made under the name, or its making failed.
  void made() noexcept;
  ~TemporaryName();
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;

  static constexpr std::size_t kMaxName = 63;

 private:
  TemporaryNameSlot* slot_;
  bool making_;
};

// Installs, once for the process, a handler for every signal whose default ends the program
// (host/ending_signals.h) that removes every registered name and then ends the program by the
// same signal, so that its exit status stays 128 + the signal; a fault is then handed to what
// handled it before (a sanitizer's report), if anything did. A signal ignored from the start
// (nohup, a parent that ignores SIGPIPE) stays ignored. SIGXFSZ is ignored, so that a write
// beyond the limit on file sizes fails and is cleaned up like any other. The interactive
// program's terminal takes the same signals over with handlers of its own, which call
// removeTemporaryNames() where they end the program at once.
void installTemporaryNameCleanup();

// The batch tool's start: SIGXFSZ is ignored at once (a write to standard output beyond the limit
// fails too), and the rest of installTemporaryNameCleanup() is left to the first name registered,
// before it is. A run that registers none (one that writes to standard output, or only unnamed
// files) then ends by a signal just as it would with the handlers, which would have had nothing to
// remove, and its start spends no hundred calls installing them.
void installTemporaryNameCleanupWithFirstName();

// Removes every registered file. Async-signal-safe: only atomics, clock_gettime(2), poll(2) (as
// a pause) and unlinkat(2).
void removeTemporaryNames() noexcept;

// How long a handler waits for the files that were being made when its signal came (10 s): a
// thread stuck longer than that is not waited for. Tests that must tell a wait that ends from one
// that gives up make it longer.
void setLongestMakingWait(std::chrono::milliseconds wait) noexcept;

}  // namespace morv

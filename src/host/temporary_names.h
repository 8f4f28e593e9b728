#pragma once
// The names of temporary files that hold bytes on their way to an output: a signal that ends the
// program removes them before it ends it, so that no copy of a plaintext stays behind under a
// hidden name. Files made without a name (where the file system can) need none of this; a named
// one is registered from just before it is created until it is renamed or removed.

#include <csignal>
#include <string_view>

namespace morv {

// A registered name; releases it when destroyed. The folder descriptor must stay open while the
// name is registered (the writer holds its folder for as long).
//
// A file is made under the name between the constructor and made(): while any thread is in that
// stretch, a signal's handler waits before it removes the names, and once a signal has come no
// thread enters it (it waits for the end instead), so that no file is made under a name the
// handler has already passed.
class TemporaryName final {
 public:
  // Registers `name` in the folder open as `folderFd`. Names longer than kMaxName bytes, or more
  // names than the table holds at once, are not registered: the writer then removes its file on
  // every way out but a signal (the writers keep their names short and their count far below it).
  TemporaryName(int folderFd, std::string_view name) noexcept;
  // The file is made under the name, or its making failed.
  void made() noexcept;
  ~TemporaryName();
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;

  static constexpr std::size_t kMaxName = 63;
  static constexpr std::size_t kSlots = 4096;

 private:
  int slot_;  // -1 when not registered
  bool making_;
};

// Installs, once for the process, handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE that
// remove every registered name and then end the program by the same signal, so that its exit
// status stays 128 + the signal. A signal ignored from the start (nohup, a parent that ignores
// SIGPIPE) stays ignored. The interactive program's terminal takes these signals over with
// handlers of its own, which call removeTemporaryNames() where they end the program at once.
void installTemporaryNameCleanup();

// Removes every registered file. Async-signal-safe: only unlinkat(2) and atomics.
void removeTemporaryNames() noexcept;

}  // namespace morv

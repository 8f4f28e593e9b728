#include "host/temporary_names.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace morv {

namespace {

// A slot goes Free -> Filling (one thread writes the name) -> Live (a handler may remove it) ->
// Free. A handler only reads Live slots, whose name no thread is changing.
enum SlotState : int { kFree = 0, kFilling = 1, kLive = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  int folderFd = -1;
  char name[TemporaryName::kMaxName + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);

std::array<Slot, TemporaryName::kSlots> gSlots;

// Threads making a file under a registered name now, and whether a signal is ending the program.
std::atomic<int> gMaking{0};
std::atomic<bool> gEnding{false};
// How many of gMaking this thread is: a handler that runs on a thread in the middle of making a
// file must not wait for itself.
thread_local volatile int tMaking = 0;
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

void onEndingSignal(int signal) {
  removeTemporaryNames();
  // SA_RESETHAND has put the default action back; the signal is blocked while this handler
  // runs, so it ends the program the moment the handler returns.
  ::raise(signal);
}

}  // namespace

TemporaryName::TemporaryName(int folderFd, std::string_view name) noexcept
    : slot_(-1), making_(true) {
  tMaking = tMaking + 1;
  gMaking.fetch_add(1);
  // The program is ending by a signal: no new file, just wait for the end.
  while (gEnding.load()) ::pause();
  if (name.size() > kMaxName) return;
  for (std::size_t i = 0; i < gSlots.size(); ++i) {
    int expected = kFree;
    if (!gSlots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) {
      continue;
    }
    Slot& slot = gSlots[i];
    slot.folderFd = folderFd;
    std::memcpy(slot.name, name.data(), name.size());
    slot.name[name.size()] = '\0';
    slot.state.store(kLive, std::memory_order_release);
    slot_ = static_cast<int>(i);
    return;
  }
}

void TemporaryName::made() noexcept {
  if (!making_) return;
  making_ = false;
  gMaking.fetch_sub(1);
  tMaking = tMaking - 1;
}

TemporaryName::~TemporaryName() {
  made();
  if (slot_ >= 0)
    gSlots[static_cast<std::size_t>(slot_)].state.store(kFree, std::memory_order_release);
}

void removeTemporaryNames() noexcept {
  gEnding.store(true);
  // Threads that were making a file finish making it (their names are registered already); no
  // thread starts another. The wait is bounded, in case a thread is stopped in the middle.
  for (int spins = 0; gMaking.load() > tMaking && spins < 1'000'000; ++spins) ::sched_yield();
  for (Slot& slot : gSlots) {
    if (slot.state.load(std::memory_order_acquire) != kLive) continue;
    ::unlinkat(slot.folderFd, slot.name, 0);
  }
}

void installTemporaryNameCleanup() {
  static const bool installed = [] {
    for (const int signal : kCleanedSignals) {
      struct sigaction previous {};
      ::sigaction(signal, nullptr, &previous);
      if (previous.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = onEndingSignal;
      action.sa_flags = SA_RESETHAND;
      sigemptyset(&action.sa_mask);
      // While one signal removes the files, another must not end the program half-way.
      for (const int other : kCleanedSignals) sigaddset(&action.sa_mask, other);
      ::sigaction(signal, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

}  // namespace morv

#include "files/temporary_names.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "host/ending_signals.h"

namespace morv {

namespace {

// A slot goes Free -> Filling (one thread writes the name) -> Live (a handler may remove it) ->
// Free. A handler only reads Live slots, whose name no thread is changing.
enum SlotState : int { kFree = 0, kFilling = 1, kLive = 2 };

}  // namespace

struct TemporaryNameSlot {
  std::atomic<int> state{kFree};
  // Set before the slot goes Live, and read only while it is: it starts at 0 like every other
  // field, so that the static first chunk is all zeros and takes no room in the program's file.
  int folderFd = 0;
  char name[TemporaryName::kMaxName + 1] = {};
  // The count of taken slots of the chunk this one is in (set by the thread that takes it).
  std::atomic<std::size_t>* taken = nullptr;
};
static_assert(std::atomic<int>::is_always_lock_free);

namespace {

// The table is a chain of chunks, the newest first. A chunk is added when every slot is taken and
// is never freed, so that a handler can walk the chain at any moment without a lock while threads
// add to it: the table is as large as the most names ever registered at once (the writer lets up
// to 65,536 outputs wait for their names, about 5 MB of slots).
constexpr std::size_t kChunkSlots = 1024;

struct Chunk {
  std::array<TemporaryNameSlot, kChunkSlots> slots{};
  // Slots taken now, so that a search passes over a full chunk at once; only a hint, since it is
  // counted after a slot is taken and after it is freed.
  std::atomic<std::size_t> taken{0};
  Chunk* older = nullptr;  // set before the chunk is put in front, never changed after
};
static_assert(std::atomic<Chunk*>::is_always_lock_free);

// The first chunk is static: most runs never need another.
Chunk gFirstChunk;
std::atomic<Chunk*> gNewestChunk{&gFirstChunk};

// Threads making a file under a registered name now, and whether a signal is ending the program.
std::atomic<int> gMaking{0};
std::atomic<bool> gEnding{false};
// Set by installTemporaryNameCleanupWithFirstName().
std::atomic<bool> gCleanupWithFirstName{false};
// How many of gMaking this thread is: a handler that runs on a thread in the middle of making a
// file must not wait for itself.
thread_local volatile int tMaking = 0;
static_assert(std::atomic<bool>::is_always_lock_free);

// How long a handler waits for the files being made when it came. Making one is a single call,
// which takes microseconds on a disk and may take much longer on a network or FUSE file system
// under load; a thread stuck for longer (a hung server) is not waited for, and its file may stay.
std::atomic<long> gMostMakingWaitMs{10'000};
static_assert(std::atomic<long>::is_always_lock_free);

// What handled each fault before the cleanup took it over: a fault is handed on to it.
std::array<struct sigaction, NSIG> gFaultHandlersBefore{};

TemporaryNameSlot& takeSlot() {
  for (;;) {
    Chunk* const newest = gNewestChunk.load(std::memory_order_acquire);
    for (Chunk* chunk = newest; chunk != nullptr; chunk = chunk->older) {
      if (chunk->taken.load(std::memory_order_relaxed) >= kChunkSlots) continue;
      for (TemporaryNameSlot& slot : chunk->slots) {
        int expected = kFree;
        if (slot.state.load(std::memory_order_relaxed) != kFree ||
            !slot.state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) {
          continue;
        }
        chunk->taken.fetch_add(1, std::memory_order_relaxed);
        slot.taken = &chunk->taken;
        return slot;
      }
    }
    // Every slot is taken: a new chunk goes in front, published whole. Where another thread put
    // one there first, this one is not needed, and the search starts again.
    auto fresh = std::make_unique<Chunk>();
    fresh->older = newest;
    Chunk* expected = newest;
    if (gNewestChunk.compare_exchange_strong(expected, fresh.get(), std::memory_order_release,
                                             std::memory_order_relaxed)) {
      fresh.release();  // reachable from gNewestChunk for the rest of the process
    }
  }
}

long millisecondsSince(const timespec& start) noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
}

// Lets the threads that were making a file when the signal came finish making it (their names
// are registered already). A thread that starts making one later sees gEnding, gives its count
// back and makes none, so only the files begun before are waited for.
void waitForFilesBeingMade() noexcept {
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  while (gMaking.load() > tMaking && millisecondsSince(start) < gMostMakingWaitMs.load()) {
    ::poll(nullptr, 0, 1);
  }
}

// Puts the default action of `signal` back, and raises it: it is blocked while the handler runs,
// so it ends the program the moment the handler returns. Only once the names are gone: the same
// signal sent again meanwhile reaches another thread, whose handler must still be this one (the
// default there would end the program half-way through the removal).
void endByDefault(int signal) noexcept {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

// Keeps errno across a handler, as every handler must: the removal and the raise set it, and the
// handler returns before the raised signal ends the program. (ThreadSanitizer reports a handler
// that spoils it.)
class KeptErrno final {
 public:
  KeptErrno() noexcept : saved_(errno) {}
  ~KeptErrno() { errno = saved_; }
  KeptErrno(const KeptErrno&) = delete;
  KeptErrno& operator=(const KeptErrno&) = delete;

 private:
  int saved_;
};

void onEndRequest(int signal) {
  const KeptErrno kept;
  removeTemporaryNames();
  endByDefault(signal);
}

void onFault(int signal, siginfo_t* info, void* context) {
  const KeptErrno kept;
  removeTemporaryNames();
  // A fault of an instruction goes on to what handled it before (a sanitizer's report, in the
  // builds that have one); a fault signal that was sent (si_code 0 or below) is no fault of the
  // program to report.
  const struct sigaction& before = gFaultHandlersBefore[static_cast<std::size_t>(signal)];
  if (info != nullptr && info->si_code > 0) {
    if ((before.sa_flags & SA_SIGINFO) != 0) {
      if (before.sa_sigaction != nullptr) before.sa_sigaction(signal, info, context);
    } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
      before.sa_handler(signal);
    }
  }
  // Where that handler came back, or there was none: the default ends the program.
  endByDefault(signal);
}

// Installs `action` for `signal` unless the signal was ignored from the start, and keeps what was
// there before in `before` (first, so that the handler finds it).
void takeOver(int signal, const struct sigaction& action, struct sigaction& before) {
  ::sigaction(signal, nullptr, &before);
  if (before.sa_handler != SIG_IGN) ::sigaction(signal, &action, nullptr);
}

void ignoreFileSizeSignal() noexcept {
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  ::sigaction(kFileSizeSignal, &ignored, nullptr);
}

}  // namespace

TemporaryName::TemporaryName(int folderFd, std::string_view name) : slot_(nullptr), making_(false) {
  if (name.size() > kMaxName) throw std::invalid_argument("a temporary name is too long");
  if (gCleanupWithFirstName.load(std::memory_order_acquire)) installTemporaryNameCleanup();
  TemporaryNameSlot& slot = takeSlot();
  slot.folderFd = folderFd;
  std::memcpy(slot.name, name.data(), name.size());
  slot.name[name.size()] = '\0';
  slot.state.store(kLive, std::memory_order_release);
  slot_ = &slot;
  making_ = true;
  // The process-wide count first and this thread's after it (and back the other way), so that a
  // handler on this thread between the two never counts one thread fewer than are making files:
  // at worst it waits for itself, as long as its wait lasts.
  gMaking.fetch_add(1);
  tMaking = tMaking + 1;
  if (gEnding.load()) {
    // A signal is ending the program, and its handler may have passed this name already: no file
    // is made. The count goes back first, so that the handler does not wait for this thread.
    tMaking = tMaking - 1;
    gMaking.fetch_sub(1);
    for (;;) ::pause();
  }
}

void TemporaryName::made() noexcept {
  if (!making_) return;
  making_ = false;
  tMaking = tMaking - 1;
  gMaking.fetch_sub(1);
}

TemporaryName::~TemporaryName() {
  made();
  if (slot_ == nullptr) return;
  // Read before the slot is freed: another thread may take it at once.
  std::atomic<std::size_t>* const taken = slot_->taken;
  slot_->state.store(kFree, std::memory_order_release);
  taken->fetch_sub(1, std::memory_order_relaxed);
}

void setLongestMakingWait(std::chrono::milliseconds wait) noexcept {
  gMostMakingWaitMs.store(static_cast<long>(wait.count()));
}

void removeTemporaryNames() noexcept {
  gEnding.store(true);
  waitForFilesBeingMade();
  for (Chunk* chunk = gNewestChunk.load(std::memory_order_acquire); chunk != nullptr;
       chunk = chunk->older) {
    for (TemporaryNameSlot& slot : chunk->slots) {
      if (slot.state.load(std::memory_order_acquire) != kLive) continue;
      ::unlinkat(slot.folderFd, slot.name, 0);
    }
  }
}

void installTemporaryNameCleanupWithFirstName() {
  ignoreFileSizeSignal();
  gCleanupWithFirstName.store(true, std::memory_order_release);
}

void installTemporaryNameCleanup() {
  static const bool installed = [] {
    struct sigaction action {};
    // While one signal removes the files, another must not end the program half-way: on this
    // thread they wait; on another they run this handler again, which removes the same names.
    action.sa_mask = endingSignalSet();
    action.sa_handler = onEndRequest;
    struct sigaction unused {};
    forEachEndRequest([&](int signal) { takeOver(signal, action, unused); });
    action.sa_flags = SA_SIGINFO;
    action.sa_sigaction = onFault;
    for (const int signal : kFaultSignals) {
      takeOver(signal, action, gFaultHandlersBefore[static_cast<std::size_t>(signal)]);
    }
    ignoreFileSizeSignal();
    return true;
  }();
  (void)installed;
}

}  // namespace morv

#include "files/temporary_names.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "host/ending_signals.h"

namespace morv {

namespace {

// A slot goes Free -> Filling (one thread writes the name) -> Live (a handler may remove it) ->
// Free. A handler only reads Live slots, whose name no thread is changing.
enum SlotState : int { kFree = 0, kFilling = 1, kLive = 2 };

}  // namespace

// Plain data, all of it zero in a fresh chunk (a free slot, no name): the chunks are mapped pages,
// which read as zeros until written and are only given memory where a slot is used. The state
// and the chunk's count are shared between threads and handlers through std::atomic_ref.
struct TemporaryNameSlot {
  int state;  // a SlotState
  // Set before the slot goes Live, and read only while it is.
  int folderFd;
  char name[TemporaryName::kMaxName + 1];
  // The count of taken slots of the chunk this one is in (set by the thread that takes it).
  std::size_t* taken;
};

namespace {

using SlotStateRef = std::atomic_ref<int>;
using CountRef = std::atomic_ref<std::size_t>;
static_assert(SlotStateRef::is_always_lock_free && CountRef::is_always_lock_free);

// The table is a chain of chunks, the newest first. A chunk is added when every slot is taken
// (the first at the first name) and is never freed, so that a handler can walk the chain at any
// moment without a lock while threads add to it: the table is as large as the most names ever
// registered at once (the writer lets up to 65,536 outputs wait for their names, about 5 MB of
// slots).
constexpr std::size_t kChunkSlots = 1024;

struct Chunk {
  // Slots taken now, so that a search passes over a full chunk at once; only a hint, since it is
  // counted after a slot is taken and after it is freed.
  std::size_t taken;
  Chunk* older;  // set before the chunk is put in front, never changed after
  // Last, so that a run that names a file or two touches the chunk's first page only.
  TemporaryNameSlot slots[kChunkSlots];
};
static_assert(std::is_trivially_default_constructible_v<Chunk> &&
              std::is_trivially_destructible_v<Chunk>);
static_assert(std::atomic<Chunk*>::is_always_lock_free);

std::atomic<Chunk*> gNewestChunk{nullptr};

// A chunk of zeros: every slot free. Mapped rather than allocated, so that the 80 KB are neither
// written now nor held by the program until a slot is used (most runs name one file or none).
Chunk* mapFreshChunk(Chunk* older) {
  void* const pages =
      ::mmap(nullptr, sizeof(Chunk), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  auto* const chunk = static_cast<Chunk*>(pages);
  chunk->older = older;
  return chunk;
}

// Threads making a file under a registered name now, and whether a signal is ending the program.
std::atomic<int> gMaking{0};
std::atomic<bool> gEnding{false};
// Set by installTemporaryNameCleanupWithFirstName().
std::atomic<bool> gCleanupWithFirstName{false};
// How many of gMaking this thread is: a handler that runs on a thread in the middle of making a
// file must not wait for itself.
thread_local volatile int tMaking = 0;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// How long a handler waits for the files being made when it came. Making one is a single call,
// which takes microseconds on a disk and may take much longer on a network or FUSE file system
// under load; a thread stuck for longer (a hung server) is not waited for, and its file may stay.
std::atomic<long> gMostMakingWaitMs{10'000};
static_assert(std::atomic<long>::is_always_lock_free);

// What handled each fault before the cleanup took it over, in the order of kFaultSignals: a fault
// is handed on to it.
std::array<struct sigaction, kFaultSignals.size()> gFaultHandlersBefore{};

struct sigaction& faultHandlerBefore(int signal) noexcept {
  std::size_t at = 0;
  while (at + 1 < kFaultSignals.size() && kFaultSignals[at] != signal) ++at;
  return gFaultHandlersBefore[at];
}

TemporaryNameSlot& takeSlot() {
  for (;;) {
    Chunk* const newest = gNewestChunk.load(std::memory_order_acquire);
    for (Chunk* chunk = newest; chunk != nullptr; chunk = chunk->older) {
      if (CountRef(chunk->taken).load(std::memory_order_relaxed) >= kChunkSlots) continue;
      for (TemporaryNameSlot& slot : chunk->slots) {
        SlotStateRef state(slot.state);
        int expected = kFree;
        if (state.load(std::memory_order_relaxed) != kFree ||
            !state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) {
          continue;
        }
        CountRef(chunk->taken).fetch_add(1, std::memory_order_relaxed);
        slot.taken = &chunk->taken;
        return slot;
      }
    }
    // Every slot is taken (or there is no chunk yet): a new chunk goes in front, published whole.
    // Where another thread put one there first, this one is not needed (no handler can have seen
    // it), and the search starts again.
    Chunk* const fresh = mapFreshChunk(newest);
    Chunk* expected = newest;
    if (!gNewestChunk.compare_exchange_strong(expected, fresh, std::memory_order_release,
                                              std::memory_order_relaxed)) {
      ::munmap(fresh, sizeof(Chunk));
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
  const struct sigaction& before = faultHandlerBefore(signal);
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
  SlotStateRef(slot.state).store(kLive, std::memory_order_release);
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
  std::size_t* const taken = slot_->taken;
  SlotStateRef(slot_->state).store(kFree, std::memory_order_release);
  CountRef(*taken).fetch_sub(1, std::memory_order_relaxed);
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
      if (SlotStateRef(slot.state).load(std::memory_order_acquire) != kLive) continue;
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
      takeOver(signal, action, faultHandlerBefore(signal));
    }
    ignoreFileSizeSignal();
    return true;
  }();
  (void)installed;
}

}  // namespace morv

#include "files/deferred_names.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "common/run_on_threads.h"
#include "files/posix_file.h"
#include "files/process_limits.h"

namespace morv {

namespace {

// Threads that give the waiting outputs of a folder their names: beyond a handful they only
// queue for the folder (measured with 2,000 names on ext4 and tmpfs: 8 take half the time of 1).
constexpr std::size_t kNamingThreads = 8;

// How many outputs may wait for their names at once: each may hold a descriptor, and the jobs
// that write them need as many again.
std::size_t mostDeferred() {
  static const std::size_t most = [] {
    const std::uint64_t limit = openFileLimit();
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(limit / 2, 16, 1 << 16));
  }();
  return most;
}

}  // namespace

DeferredNames::~DeferredNames() {
  for (Waiting& output : waiting_) removeStaged(folder_, output.staged);
}

void DeferredNames::defer(StagedBytes staged, std::string name, bool replaces, std::size_t batch) {
  std::vector<Waiting> taken;
  {
    const std::lock_guard lock(mutex_);
    waiting_.push_back({std::move(staged), std::move(name), replaces});
    // A batch being named still holds its outputs open: they count against the bound too.
    if (waiting_.size() + batchHeld_ >= mostDeferred()) {
      completeWaiting();
      return;
    }
    if (batch == 0 || batchNaming_ || waiting_.size() < batch) return;
    taken = std::move(waiting_);
    waiting_.clear();
    batchNaming_ = true;
    batchHeld_ = taken.size();
  }
  nameBatch(taken);
}

void DeferredNames::nameBatch(std::vector<Waiting>& batch) {
  // However this ends, no output of the batch is left unnamed behind (removing one that took its
  // name, or was removed already, does nothing), and the others are told it is done.
  struct Done {
    DeferredNames& names;
    std::vector<Waiting>& batch;
    ~Done() {
      for (Waiting& output : batch) removeStaged(names.folder_, output.staged);
      const std::lock_guard lock(names.mutex_);
      names.batchNaming_ = false;
      names.batchHeld_ = 0;
      names.batchNamed_.notify_all();
    }
  } done{*this, batch};
  std::vector<std::optional<Failure>> failed(batch.size());
  bool anyNamed = false;
  // The bytes of every output of the batch were written before it was deferred: one sync makes
  // them all durable before any takes its name.
  if (syncFileSystem(folder_.fd()) != 0) {
    const int error = errno;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      removeStaged(folder_, batch[i].staged);
      try {
        failWithErrno(error, FailureKind::PathNotFound);
      } catch (const Failure& failure) {
        failed[i] = failure;
      }
    }
  } else {
    for (std::size_t i = 0; i < batch.size(); ++i) {
      try {
        giveName(folder_, batch[i].staged, batch[i].name, batch[i].replaces);
        anyNamed = true;
      } catch (const Failure& failure) {
        failed[i] = failure;
      } catch (...) {
        // Out of memory, as like as not: the output is removed (giveName removes it on any
        // failure), and it must not pass for named.
        try {
          failWithErrno(ENOMEM, FailureKind::PathNotFound);
        } catch (const Failure& failure) {
          failed[i] = failure;
        }
      }
    }
  }
  const std::lock_guard lock(mutex_);
  if (anyNamed) named_ = true;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (failed[i]) failures_.insert_or_assign(batch[i].name, std::move(*failed[i]));
  }
}

std::map<std::string, Failure> DeferredNames::complete() {
  std::unique_lock lock(mutex_);
  batchNamed_.wait(lock, [this] { return !batchNaming_; });
  completeWaiting();
  std::map<std::string, Failure> failures = std::move(failures_);
  failures_.clear();
  if (named_) {
    named_ = false;
    folder_.sync();
  }
  return failures;
}

void DeferredNames::completeWaiting() {
  if (waiting_.empty()) return;
  // Made before the outputs leave waiting_, so that nothing between can drop one unremoved.
  std::vector<std::optional<Failure>> failed(waiting_.size());
  std::vector<Waiting> waiting = std::move(waiting_);
  waiting_.clear();
  // One sync for the bytes of them all, before any of them takes its name.
  if (syncFileSystem(folder_.fd()) != 0) {
    const int error = errno;
    for (Waiting& output : waiting) {
      removeStaged(folder_, output.staged);
      try {
        failWithErrno(error, FailureKind::PathNotFound);
      } catch (const Failure& failure) {
        failures_.insert_or_assign(output.name, failure);
      }
    }
    return;
  }
  // Named by a few threads at once: a name costs a lookup of the descriptor's path and a link,
  // and while one thread waits for the folder another can look up the next. Every output is
  // named or removed (giveName removes it when it fails) before anything else thrown goes on.
  std::atomic<bool> anyNamed{false};
  const auto recordFailures = [&] {
    if (anyNamed) named_ = true;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      if (failed[i]) failures_.insert_or_assign(waiting[i].name, std::move(*failed[i]));
    }
  };
  try {
    runOnThreads(waiting.size(), kNamingThreads, [&](std::size_t index, std::size_t) {
      Waiting& output = waiting[index];
      try {
        giveName(folder_, output.staged, output.name, output.replaces);
        anyNamed = true;
      } catch (const Failure& failure) {
        failed[index] = failure;
      }
    });
  } catch (...) {
    recordFailures();
    throw;
  }
  recordFailures();
}

}  // namespace morv

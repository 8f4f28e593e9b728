#pragma once
// The outputs of a run of many files that wait, written, for their names (OutputRules::deferred),
// so that one sync of the file system serves them all (or a batch of them) instead of one sync
// each. Held by the folder they are written in (files/output_folder.h); its writers defer to it
// from any thread.

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/failure.h"
#include "files/output_folder.h"

namespace morv {

class DeferredNames final {
 public:
  // The outputs of `folder`, which must outlive this object.
  explicit DeferredNames(const OutputFolder& folder) : folder_(folder) {}
  // Outputs never completed were never named: they go, and nothing of them stays.
  ~DeferredNames();
  DeferredNames(const DeferredNames&) = delete;
  DeferredNames& operator=(const DeferredNames&) = delete;

  // Keeps written bytes to be named by complete(). When more wait than the limit of open files
  // leaves room for, those waiting are completed at once. With a `batch` (not 0): when that many
  // wait and no other batch is being named, the caller names those waiting itself, after one
  // sync of the file system, without holding up the threads that defer meanwhile; a failure is
  // kept for complete() to return, as a failure of its own sweep is.
  void defer(StagedBytes staged, std::string name, bool replaces, std::size_t batch = 0);
  // Completes every deferred output: one sync of the folder's file system makes all their bytes
  // durable, then each takes its name, then one sync of the folder makes the names durable. A
  // crash before then loses only outputs that never had their name; a file under its name is
  // always whole. Returns, by name, the failure of each output that could not take it (or
  // whose bytes the sync could not make durable, which then never takes it). Throws Failure
  // when the last sync of the folder fails: the names are given, but may not survive a crash.
  // Waits first for a batch that another thread is naming.
  std::map<std::string, Failure> complete();

 private:
  struct Waiting {
    StagedBytes staged;
    std::string name;
    bool replaces = false;
  };

  void completeWaiting();  // with mutex_ held
  // Syncs and names outputs taken out of waiting_, on this thread, without mutex_ held.
  void nameBatch(std::vector<Waiting>& batch);

  const OutputFolder& folder_;
  std::mutex mutex_;
  std::vector<Waiting> waiting_;
  std::map<std::string, Failure> failures_;
  bool named_ = false;                  // an output took its name since the folder's last sync
  bool batchNaming_ = false;            // a thread is in nameBatch
  std::size_t batchHeld_ = 0;           // the outputs it holds, each with its descriptor
  std::condition_variable batchNamed_;  // told when it is done
};

}  // namespace morv

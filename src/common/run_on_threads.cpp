#include "common/run_on_threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/wipe.h"

namespace morv {

void runOnThreads(std::size_t count, std::size_t jobs,
                  const std::function<void(std::size_t index, std::size_t thread)>& work) {
  std::atomic<std::size_t> next{0};
  std::mutex failing;
  std::exception_ptr first;
  const auto takeItems = [&](std::size_t thread) {
    for (std::size_t index = next++; index < count; index = next++) {
      try {
        work(index, thread);
      } catch (...) {
        const std::lock_guard lock(failing);
        if (!first) first = std::current_exception();
      }
    }
    // The items may be secrets, and the C library keeps a thread's stack for the next thread.
    wipeStackBelow();
  };
  const std::size_t wanted = std::max<std::size_t>(1, std::min(jobs, count));
  // Joined however this ends: an exception while threads are being started cannot leave one
  // running (a std::thread would end the program there).
  std::vector<std::jthread> threads;
  try {
    threads.reserve(wanted - 1);
    for (std::size_t thread = 1; thread < wanted; ++thread) threads.emplace_back(takeItems, thread);
  } catch (const std::system_error&) {
    // The host gives no more threads: those started take the rest with this one.
  }
  takeItems(0);
  for (std::jthread& thread : threads) thread.join();
  if (first) std::rethrow_exception(first);
}

}  // namespace morv

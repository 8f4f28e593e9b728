#pragma once
// Work shared out over a few threads, each taking the next item no thread has taken.

#include <cstddef>
#include <functional>

namespace morv {

// Calls work(index, thread) once for each index from 0 to count - 1, on at most `jobs` threads,
// the calling thread among them. Each thread takes the next index that no thread has taken, so a
// long item holds up no other; `thread` is below the number of threads, for state of the
// caller's that one thread owns. When the host gives fewer threads than asked for, the ones it
// gives (at least the calling one) do all the items. Every item is done even when the work for
// one throws; the first exception thrown is then thrown again here, once all are done.
void runOnThreads(std::size_t count, std::size_t jobs,
                  const std::function<void(std::size_t index, std::size_t thread)>& work);

}  // namespace morv

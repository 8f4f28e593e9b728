#pragma once
// The output of a sweep: JSON Lines, one key set a line, appended as the key sets are done, so
// that a sweep ended at any point (a kill, a cut power, a cluster's time limit) is taken up again
// over the same file. A line is written whole or not at all: each is one write() to a file opened
// for appending, cut back when the write falls short, and a last line without its line end (a
// write the end of the process cut) is dropped when the sweep starts again.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "files/posix_file.h"

namespace morv {

// A whole line of the file: the key set it is of, where it stands.
struct SweepLine {
  std::size_t index = 0;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;  // with its line end
};

// Every line of a sweep begins so, with the index of its key set.
inline constexpr std::string_view kSweepLineStart = "{\"index\":";

// The bytes of a line's beginning that a check of it is given, at most.
inline constexpr std::size_t kSweepHeadBytes = 64 * 1024;

class SweepOutput final {
 public:
  // Opens the file at `path` (created when there is none, mode 0600), which must be a
  // regular file, through links, and none of `protectedFiles` (the key files); a device, a FIFO
  // or a directory is refused before it is opened for writing, as is a link to nothing. Takes a
  // lock on it that one sweep holds at a time. Throws Failure about `path`.
  SweepOutput(const std::string& path, const ProtectedFiles& protectedFiles);

  // Reads the file's whole lines, giving `check` the line's number (from 1), the index it begins
  // with, and its first kSweepHeadBytes bytes; `check` throws for a line not of this sweep. A line
  // that does not begin with kSweepLineStart and an index fails ("line 3 is not a line of a
  // sweep"), as does a last line without its line end that does not; one that does is a line the
  // end of a run cut, and is cut off the file (`droppedCut` tells). The file is left as it was
  // otherwise. Throws Failure about the path.
  std::vector<SweepLine> scan(
      const std::function<void(std::size_t line, std::size_t index, std::string_view head)>& check,
      bool* droppedCut = nullptr);

  // Appends `line` (with its line end) in one write. When the write fails or falls short, the
  // file is cut back to where it ended and the Failure thrown. The caller writes one line at a
  // time.
  void append(std::string_view line);

  // Makes the lines durable (fsync). Throws Failure.
  void sync();

  // Gives the file its lines in the order of their indexes, through the careful writer (a new
  // file of mode 0600 named in one rename), unless they stand so already. `lines` is what scan()
  // found.
  void putInOrder(std::vector<SweepLine> lines, const ProtectedFiles& protectedFiles);

 private:
  std::string path_;
  FileDescriptor fd_{-1};
  std::uint64_t end_ = 0;  // where the last whole line ends
};

}  // namespace morv

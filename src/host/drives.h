#pragma once
// Lettered drives: "A:" to "Z:" each name a directory of the host, or no drive at all. File names
// are given as the user typed them: an optional drive text, then a DOS-style path, in the code
// page 437 bytes the keyboard gives; the names of a listing are in those bytes too.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_sink.h"

namespace morv {

struct DirectoryEntry {
  std::string name;       // the name without its extension
  std::string extension;  // without the dot; empty when there is none
  bool isDirectory = false;
};

struct DirectoryListing {
  std::string directory;  // the drive text, a backslash and the path of the current directory
  std::vector<DirectoryEntry> entries;  // hidden entries excepted, in name order
  double freeBytes = 0;
};

// Who may read a file the program creates.
enum class FileAccess {
  Shared,     // as the user's umask allows
  OwnerOnly,  // mode 0600: the file holds keys in clear text
};

// A file being written: a sink that the writers of key files and encrypted files write to
// directly. Nothing reaches the named file until close(); a writer destroyed without close()
// leaves the file as it was.
class OutputFile : public ByteSink {
 public:
  // Appends bytes (they may wait in a buffer until a later write or close()). Throws Failure when
  // they cannot be written, which ends the writer, or after close().
  void write(std::string_view bytes) override = 0;
  // Puts all the written bytes in place of the named file's old contents, or creates it with
  // them. Throws Failure on error, leaving the named file as it was. The writer is done either
  // way: a later write() or close() throws Failure.
  virtual void close() = 0;
  // True when the file was to be OwnerOnly but the file system refused to change its permissions
  // (a FAT volume does): it is written all the same, readable by whom the volume's mount allows.
  virtual bool privacyRefused() const { return false; }
};

class Drives {
 public:
  Drives() = default;
  Drives(const Drives&) = delete;
  Drives& operator=(const Drives&) = delete;
  virtual ~Drives() = default;

  // The listing of the current directory of the drive ("C:"). Throws Failure when the text names
  // no drive or the directory cannot be read.
  virtual DirectoryListing list(std::string_view driveText) = 0;

  // The bytes of the named file, but no more than the first maxBytes of them, so that a huge file
  // picked by mistake costs no more than the caller is ready to hold. A caller that must refuse a
  // file too large asks for one byte more than it accepts. Throws Failure when the name is
  // malformed, names no regular file or the file cannot be read.
  virtual std::string readFile(std::string_view typedName, std::size_t maxBytes) = 0;

  // Starts writing the named file (created, or replaced on close). Throws Failure when the name
  // is malformed or the file cannot be created there.
  virtual std::unique_ptr<OutputFile> createFile(std::string_view typedName, FileAccess access) = 0;
};

}  // namespace morv

#pragma once
// Files read whole and written carefully, by names that the one who serves them understands: the
// paths of this machine for the batch tool (batch/path_files.h), the lettered drives of the menu
// (host/drives.h), which list their folders as well.

#include <compare>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "common/byte_sink.h"
#include "common/failure.h"
#include "common/secret_text.h"

namespace morv {

// Who may read a file the program creates.
enum class FileAccess {
  Shared,     // as the input's permission bits (or 0666) and the user's umask allow
  OwnerOnly,  // mode 0600: the file holds keys in clear text
};

// Which file of the host a name led to: two names of one file have the same identity.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// A file read whole (up to a cap), with what an output made from it inherits.
struct InputFile {
  SecretText bytes;             // a plaintext or a key text, as like as not
  FileIdentity identity;        // zero for a stream that is no file
  unsigned permissions = 0666;  // the permission bits of a regular file, else 0666
  bool regularFile = false;     // else a pipe, a terminal or a device, whose bits say nothing
};

// Files that no output may replace, each with the words that say why: "is the key file".
using ProtectedFiles = std::map<FileIdentity, std::string>;

// How an output treats what it finds under its name.
struct OutputRules {
  FileAccess access = FileAccess::Shared;
  // The permission bits a new Shared file is created with, before the umask: those of its input,
  // as cp gives them. A replaced file keeps its own; an OwnerOnly file is 0600 either way.
  unsigned newPermissions = 0666;
  // Whether a regular file already under the name is replaced (else the output fails with
  // kOutputExists). Devices, FIFOs and sockets are written in place whatever this says, unless
  // the name is one the program made.
  bool replaceExisting = true;
  // A name the user gave is followed through symbolic links (a link to a regular file has its
  // target replaced, and stays a link). A name the program made never is: a link or any other
  // entry planted under it counts as a file already there.
  bool madeName = false;
  // For a made name: the caller listed the folder and no entry stood under the name, so the
  // writer does not look it up again. Whatever comes there meanwhile is met as any entry that
  // comes after the look: the name is refused (kOutputExists) or, where a file may be replaced,
  // the entry is replaced by the rename, which writes into no file.
  bool nameSeenFree = false;
  // Whether close() makes the bytes durable and gives the file its name (then syncs the folder),
  // or leaves both to one sweep of the folder after the last file of a run of many
  // (Files::completeFolder), where one sync serves them all.
  bool deferred = false;
  // With deferred: when this many outputs of the folder wait, the writer whose output makes the
  // count names them (one sync of the file system, then their names) while the other writers go
  // on, so that the names of a long run are not all left to its end. 0: all wait for the sweep.
  std::size_t deferredBatch = 0;
  // No output may be one of these files (compared by identity, through any link or second name).
  std::shared_ptr<const ProtectedFiles> protectedFiles;
};

// A file being written: a sink that the writers of key files and encrypted files write to
// directly. Nothing reaches the named file until close(); a writer destroyed without close()
// leaves the file as it was. (A device or a FIFO is written in place as the bytes come.)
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

// Inputs read, outputs written and folders of deferred outputs completed: all that the batch tool
// asks of files. The batch tool's files name the file of each failure of theirs as it was given
// to them (Failure::path), so that a caller shows it without adding it by hand; the menu's
// screens show a failure's text alone.
class Files {
 public:
  Files() = default;
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;
  virtual ~Files() = default;

  // The bytes of the named file, but no more than the first maxBytes of them, so that a huge file
  // picked by mistake costs no more than the caller is ready to hold. A caller that must refuse a
  // file too large asks for one byte more than it accepts. Throws Failure when the name is
  // malformed, names no regular file or the file cannot be read.
  SecretText readFile(std::string_view name, std::size_t maxBytes) {
    return readInput(name, maxBytes).bytes;
  }
  // The same, with the file's identity and permission bits.
  virtual InputFile readInput(std::string_view name, std::size_t maxBytes) = 0;

  // Starts writing the named file (created, or replaced on close) by `rules`. Throws Failure when
  // the name is malformed or the file cannot be created there.
  virtual std::unique_ptr<OutputFile> createOutput(std::string_view name,
                                                   const OutputRules& rules) = 0;
  std::unique_ptr<OutputFile> createFile(std::string_view name, FileAccess access) {
    OutputRules rules;
    rules.access = access;
    return createOutput(name, rules);
  }

  // Completes the outputs written to the folder of that name with OutputRules::deferred: their
  // bytes made durable, their names given, the folder synced. Returns, by the name each output
  // was created with, the failure of those that could not take their names. Throws Failure when
  // the folder's last sync fails. Files without such folders complete nothing.
  virtual std::map<std::string, Failure> completeFolder(std::string_view /*folder*/) { return {}; }
};

}  // namespace morv

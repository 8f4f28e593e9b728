#pragma once
// The one writer of output files. What it finds under the name decides how it writes:
// - nothing, or a regular file: the bytes go to a file without a name (O_TMPFILE) in the same
//   folder, which close() syncs and then gives the name, in one step that replaces the old file
//   whole or, where no file may be replaced, fails if the name is taken. Where the file system
//   has no unnamed files, a hidden named one stands in, removed on every way out, signals
//   included (files/temporary_names.h). A replaced file keeps its permission bits, and its owner
//   and group where the process may set them; a new one gets the permission bits the rules give
//   (its input's) less the umask; a key file is 0600 either way.
// - a character device or a FIFO, directly or through links: it is opened and written in place,
//   and stays what it was. So are the names of the process's own descriptors (/dev/stdout,
//   /dev/stderr, /dev/fd/N, /proc/self/fd/N), which stand for the descriptor itself, as a shell's
//   redirection takes them.
// - a symbolic link to a regular file (or to nothing yet): the link is followed and its target
//   written as above; the link stays. A link to nothing counts as a file already there: where no
//   file may be replaced it is refused (kDanglingLink), not written through.
// - a directory, a block device or a socket: refused.
// Every step after the folder is found is taken relative to the open folder, so a folder renamed
// or swapped for a link while a file is written can neither strand it nor redirect it
// (files/output_folder.h); the outputs of a run of many files are named together there, after
// one sync, in batches (OutputRules::deferred, files/deferred_names.h).
//
// Anyone who can write the folder can swap a name between the look at it and the write, so what
// could harm a file is decided on the opened descriptor, never on the name looked at before:
// - a device or a FIFO is opened without following a link in the last step, and its descriptor
//   must show the same file (device and inode, and kind) that the look found, and none of the
//   protected files; opening one for writing changes no file, so a swap is refused before any
//   byte. (Following the name again at the write let a link swapped in send the bytes over the
//   key file.)
// - a descriptor (standard output, /dev/fd/N) is checked by its own status against the protected
//   files, and a regular file behind it is cut at the descriptor's offset unless it appends.
// - a regular file is never opened: the bytes go to a new file of the writer's own, and the name
//   is given by a rename, which replaces whatever entry then stands under it and writes into no
//   file. Its status is used only for the mode and owner the new file keeps.

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "files/files.h"
#include "files/output_folder.h"
#include "files/posix_file.h"

namespace morv {

// The refusal of a link to nothing where no file may be replaced (kind OutputExists).
inline constexpr const char* kDanglingLink = "is a dangling link (--overwrite writes through it)";

// How the mode of an open file is changed: ::fchmod, or a stand-in that refuses, in tests.
using ChangeMode = int (*)(int fd, mode_t mode);

// What tests may change in the writer.
struct WriterHooks {
  ChangeMode changeMode = ::fchmod;
  // False: always the named temporary file, as on a file system without unnamed files.
  bool unnamedFiles = true;
};

// Starts writing the file `name` (one name, no folders) in `folder`, by `rules`. Everything that
// can be known before writing fails here: a name taken where no file may be replaced
// (kOutputExists), a protected file (its reason), a write-protected file, a directory, a folder
// the user may not write. The file itself is opened at the first write, or at close(), or at
// once for an OwnerOnly file (so that privacyRefused() can be asked before writing); a device or
// a FIFO may then block until a reader comes, as the shell's redirection would.
std::unique_ptr<OutputFile> createOutputIn(std::shared_ptr<const OutputFolder> folder,
                                           const std::string& name, const OutputRules& rules,
                                           const WriterHooks& hooks = {});

// Checks an open descriptor that is to take an output (standard output, or /dev/fd/N): refused
// when it is one of the protected files of `rules` (whatever name or redirection reached it); a
// regular file not opened for appending is cut at the descriptor's offset, so that no stale bytes
// of a longer old file follow the new ones (as "1<>file" leaves them). Throws Failure.
void prepareDescriptorOutput(int fd, const OutputRules& rules);

// The same for a path of the host, whose folder is opened first; a path ending in a slash names
// a folder and is refused.
std::unique_ptr<OutputFile> createOutputAt(const std::filesystem::path& path,
                                           const OutputRules& rules, const WriterHooks& hooks = {});

// Calls `step`; a Failure of it is thrown on about the file the user named `name`.
template <typename Step>
auto failingAbout(const std::string& name, Step&& step) {
  try {
    return step();
  } catch (const Failure& failure) {
    throw failure.about(name);
  }
}

// The same output, whose failures (of write() and close()) are about the file named `name`.
std::unique_ptr<OutputFile> failingAbout(const std::string& name,
                                         std::unique_ptr<OutputFile> output);

// createOutputAt with the default rules but for `access`: a file under the name is replaced.
std::unique_ptr<OutputFile> createReplacingFile(const std::filesystem::path& target,
                                                FileAccess access,
                                                ChangeMode changeMode = ::fchmod);

}  // namespace morv

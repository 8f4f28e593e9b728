#pragma once
// The one exception type for the system's failures: a file that cannot be opened or written, a
// division by zero, an overflow, a table size out of range. It is thrown where the failure happens,
// with a kind that callers decide by (never by its text) and, where a file is involved and the
// thrower knows how the user named it, that name; and it is caught in one place (the shell routes
// it by its error guard and shows its text; the batch tool prints the name and the text). A
// failure the system reported keeps its error number as well: the screens tell it in the menu's
// words ("Disk full"), the batch tool in the system's ("No space left on device"), as a Unix tool
// does. Wrong answers at prompts are not failures. The checks that tell before a run why it
// cannot go (cipherBlockSizeProblem and the like) answer with a Failure of their kind too, which
// their callers throw, retell or show a screen for.

#include <stdexcept>
#include <string>

namespace morv {

enum class FailureKind {
  Other,  // a text of its own says it all
  BadFileName,
  InvalidDrive,
  PathNotFound,
  FileNotFound,
  AccessDenied,
  ReadOnlyFileSystem,
  WriteProtected,
  DiskFull,
  FileError,  // an error of the host without a text of its own: "File error: " and its words
  IsDirectory,
  IsBlockDevice,
  IsSocket,
  OutputChanged,  // what stood under an output's name was swapped for another file meanwhile
  OutputExists,
  IsProtected,  // the key file or an input, which no output may be
  AlreadyClosed,
  DivisionByZero,
  Overflow,
  SubscriptOutOfRange,
  InputPastEnd,  // a key file that ends before its last item
  // What the checks before a run find, each told in words of its own:
  TooLarge,        // a file longer than the program takes for what it is to be
  NotAKeyFile,     // bytes not laid out as the program writes a key file
  BadModulus,      // keys whose M the generator cannot serve
  BadBlockSize,    // keys whose Block Size the block engines cannot take
  NeedsEightBits,  // a plaintext with bytes that 7-bit keys cannot encipher
  WrongKeys,       // a file that the keys cannot have enciphered
};

// The texts the user sees for the kinds that have one, as they stand: the screens show them.
inline constexpr const char* kBadFileName = "Bad file name";
inline constexpr const char* kInvalidDrive = "Invalid drive";
inline constexpr const char* kPathNotFound = "Path not found";
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kAccessDenied = "Access denied";
inline constexpr const char* kReadOnlyFileSystem = "Access denied: read-only file system";
inline constexpr const char* kWriteProtected = "Access denied: the file is write-protected";
inline constexpr const char* kDiskFull = "Disk full";
inline constexpr const char* kIsDirectory = "is a directory";
inline constexpr const char* kIsBlockDevice = "is a block device, which no output replaces";
inline constexpr const char* kIsSocket = "is a socket, which no output is written to";
inline constexpr const char* kOutputChanged =
    "was swapped for another file while it was opened, so nothing was written to it";
inline constexpr const char* kOutputExists = "already exists (--overwrite replaces it)";
// Written to or closed after close().
inline constexpr const char* kFileAlreadyClosed = "File already closed";
inline constexpr const char* kDivisionByZero = "Division by zero";
inline constexpr const char* kOverflow = "Overflow";
inline constexpr const char* kSubscriptOutOfRange = "Subscript out of range";
inline constexpr const char* kInputPastEnd = "Input past end of file";

// The text of a kind (empty for the kinds whose texts are their own: Other, FileError,
// IsProtected and those of the checks).
const char* failureText(FailureKind kind) noexcept;

class Failure final : public std::runtime_error {
 public:
  // A failure of a kind with a text of its own in the table.
  explicit Failure(FailureKind kind);
  // A failure of a kind, told in words of its own.
  Failure(FailureKind kind, const std::string& text);
  // A failure that only its text tells apart.
  explicit Failure(const std::string& text);

  FailureKind kind() const noexcept { return kind_; }
  // The error number (errno) the system reported for it; 0 for a failure of the program's own.
  int systemError() const noexcept { return systemError_; }
  // The same failure, as the system reported it with the error number `error`.
  Failure causedBy(int error) const;
  // The failure in the words a Unix tool prints: the system's for its error number (strerror's,
  // "No such file or directory"), or its text where it has none. what() is the menu's text.
  std::string unixText() const;
  // The file the failure is about, as the user named it; empty when none is known.
  const std::string& path() const noexcept { return path_; }
  // The same failure, about the file the user named `path`; one that names a file already keeps
  // it, as its thrower knew best.
  Failure about(const std::string& path) const;
  // The same kind and file, told as `text` (the words of a context around the failure's own),
  // which then stands for the system's words too: the retold failure keeps no error number.
  Failure retold(const std::string& text) const;

 private:
  FailureKind kind_;
  std::string path_;
  int systemError_ = 0;
};

}  // namespace morv

#pragma once
// What the batch subcommands share: the key file loaded, accepted and warmed up as the menu
// does, and the input and output files, "-" naming standard input or output.

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "batch/batch.h"
#include "batch/batch_arguments.h"
#include "cipher/accepted_keys.h"
#include "cipher/file_cipher.h"
#include "cipher/scramble_table.h"
#include "common/failure.h"
#include "files/drives.h"
#include "files/files.h"
#include "generator/chaos_generator.h"
#include "keys/key_set.h"
#include "text/report_numbers.h"

namespace morv {

// The keys of a key file with what accepting them derives, and the generator after the warm-up
// that the menu takes before a command.
struct WarmedUpKeys : AcceptedKeys {
  ~WarmedUpKeys();
  WarmedUpKeys() = default;
  WarmedUpKeys(const WarmedUpKeys&) = default;
  WarmedUpKeys& operator=(const WarmedUpKeys&) = default;

  FileIdentity keyFile;  // which file the keys came from, which no output may replace
};

// Reads the key file (a regular file or a pipe, laid out as the program writes key files), accepts
// the keys and takes the warm-up. A modulus the generator cannot serve (modulusProblem) is refused
// first. A failure on the way (the file, its layout or items, or a key that makes the acceptance or
// a step fail) throws a Failure naming the file and, where a key's value caused it, the key and its
// line, but no value that is a secret (keyNamed): "k.key: not a key file: line 2 (key M) has no
// label and comma before its value; expected ...", "k.key: key M (line 2) is below 1, ...",
// "k.key: Block Size 2000 (line 11): Subscript out of range", "k.key: Begin (line 10): the
// warm-up of Begin + 31 steps does not fit 16 bits: Overflow".
std::unique_ptr<WarmedUpKeys> loadWarmedUpKeys(const std::string& keyFile);

// What a failure of the generator's steps says of the keys that caused it: the generator keys
// together, since any of them can drive a value beyond the range of a double (their values are
// secret).
std::string keyFailureText(const Failure& failure);

// The failure to throw for a generator step that failed under the keys of `keyFile` (in a
// command's own steps after the warm-up): the file, then keyFailureText.
Failure keyFailure(const std::string& keyFile, const Failure& failure);

// The line a failure is told in: the file it is about (as shownName shows it), then its text.
std::string failureLine(const Failure& failure);

// A count and its noun, plural but for 1: "1 file", "2,000 files".
std::string countOf(std::size_t count, std::string_view noun);

// The name to show for an input or output: the path, or "standard input" / "standard output".
std::string inputName(const std::string& name);

// The bytes of the named file (read through host.files), or of standard input (host.in) for "-",
// but no more than maxBytes of them. Standard input is an input like any other: a regular file
// behind it gives its identity and permission bits. Throws a Failure naming the input (as
// shownName shows it) when it cannot be read.
InputFile readBatchInput(const std::string& name, BatchHost& host, std::size_t maxBytes);

// The permission bits a decrypted output takes from its input: those of a regular file; a
// plaintext whose source says nothing of who may read it (a pipe, a terminal) is the owner's only.
unsigned decryptedPermissions(const InputFile& input);

// The rules of a one-file output: a regular file under the name is replaced only with
// --overwrite (`arguments`), else the output fails with kOutputExists (devices and FIFOs are
// written either way); a new one gets the permission bits of `input` (0666 when there is none);
// the key file is never the output, and a regular `input` is one only with --overwrite, also where
// a descriptor or standard output reaches it (as cat refuses "input file is output file").
OutputRules oneFileRules(const BatchArguments& arguments, const WarmedUpKeys& keys,
                         const InputFile* input = nullptr);

// The words of an output that would replace the key file.
inline constexpr const char* kIsTheKeyFile = "is the key file, which no output replaces";
// The words of an output that would replace the input without --overwrite.
inline constexpr const char* kIsTheInput = "is the input, which only --overwrite replaces";

// Whether the output named `name` is standard output ("-") shown on a terminal, where bytes land
// raw on the user's screen, escape codes and all.
bool writesToTerminal(const std::string& name, const BatchHost& host);

// The failure of binary data bound for a terminal, as writesToTerminal tells; `forcible` when
// --force writes it anyway.
Failure binaryOnTerminal(bool forcible);

// Flushes `out` (standard output); throws Failure when it could not take all that was written to
// it, in the system's words ("standard output: Broken pipe"), or "standard output: write error"
// for a stream that kept none (a caller's own).
void flushStandardOutput(std::ostream& out);

// Holds standard output to `rules` before a result is written to it: refused when it is one of
// the protected files (the key file, whatever redirection reached it), and a regular file behind
// it cut at its offset (files/output_file.h prepareDescriptorOutput). Every subcommand that writes
// its result to standard output calls it first. Throws Failure ("standard output is the key
// file, ...").
void prepareStandardOutput(BatchHost& host, const OutputRules& rules);

// Writes the bytes to standard output (host.out) for "-", else by `rules` through host.files
// (files/output_file.h: a named regular file changes only once all of them are written). Standard
// output is held to the same protected files as any output, whatever redirection made it. Throws
// a Failure naming the output when they cannot be written.
void writeBatchOutput(const std::string& name, std::string_view bytes, BatchHost& host,
                      const OutputRules& rules);

}  // namespace morv

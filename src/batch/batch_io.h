#pragma once
// The inputs and outputs of the batch subcommands, "-" naming standard input or output: how they
// are read and written, and the rules an output is held to.

#include <cstddef>
#include <string>
#include <string_view>

#include "batch/batch.h"
#include "batch/batch_arguments.h"
#include "batch/warmed_up_keys.h"
#include "common/failure.h"
#include "files/drives.h"
#include "files/files.h"
#include "generator/chaos_generator.h"
#include "keys/key_set.h"
#include "text/report_numbers.h"

namespace morv {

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
// for a channel that kept none (a caller's own).
void flushStandardOutput(TextOutput& out);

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

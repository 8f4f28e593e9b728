#pragma once
// The key file of a batch subcommand loaded, accepted and warmed up as the menu does, and what a
// failure of its keys says.

#include <memory>
#include <string>

#include "cipher/accepted_keys.h"
#include "common/failure.h"
#include "files/drives.h"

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

// The same for keys already read (a sweep's, made from a key file and a grid), whose failures
// name `name` as those of loadWarmedUpKeys name the key file.
std::unique_ptr<WarmedUpKeys> warmUpKeySet(const KeySet& keys, const std::string& name);

// What a failure of the generator's steps says of the keys that caused it: the generator keys
// together, since any of them can drive a value beyond the range of a double (their values are
// secret).
std::string keyFailureText(const Failure& failure);

// The failure to throw for a generator step that failed under the keys of `keyFile` (in a
// command's own steps after the warm-up): the file, then keyFailureText.
Failure keyFailure(const std::string& keyFile, const Failure& failure);

}  // namespace morv

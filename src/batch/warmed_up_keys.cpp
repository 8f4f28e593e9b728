#include "batch/warmed_up_keys.h"

#include <type_traits>

#include "common/wipe.h"
#include "files/output_file.h"
#include "files/posix_file.h"
#include "generator/warm_up.h"
#include "keys/key_file.h"
#include "text/number_text.h"

namespace morv {

namespace {

// Runs one step of the loading; a failure names the key file and what `cause` says of it.
template <typename Step, typename Cause>
void loadingStep(const std::string& keyFile, Step&& step, Cause&& cause) {
  try {
    step();
  } catch (const Failure& failure) {
    throw failure.retold(cause(failure)).about(keyFile);
  }
}

// The steps after the reading: the modulus checked, the keys accepted and warmed up.
void warmUpLoaded(WarmedUpKeys& loaded, const std::string& keyFile) {
  KeySet& keys = loaded.keys;
  // The menu takes such keys as the file gives them; here they are refused before any step.
  if (const auto problem = modulusProblem(keys.M)) {
    throw problem->retold(keyNamed("M") + " " + problem->what()).about(keyFile);
  }
  // The menu shows these failures without naming the key; here each names the key it came from,
  // and the value where it is no secret.
  loadingStep(
      keyFile, [&] { loaded.accept(); },
      [&](const Failure& failure) {
        return keyNamed("Block Size", numberTextBare(keys.BlockSize)) + ": " + failure.what();
      });
  loadingStep(
      keyFile, [&] { warmUpCount(keys); },
      [&](const Failure& failure) {
        return keyNamed("Begin") +
               ": the warm-up of Begin + 31 steps does not fit 16 bits: " + failure.what();
      });
  loadingStep(
      keyFile, [&] { loaded.warmUp(); },
      [&](const Failure& failure) { return keyFailureText(failure); });
}

}  // namespace

std::string keyFailureText(const Failure& failure) {
  return "generator keys M, O, R, B, D, X, Y and Z: " + std::string(failure.what());
}

Failure keyFailure(const std::string& keyFile, const Failure& failure) {
  return failure.retold(keyFailureText(failure)).about(keyFile);
}

WarmedUpKeys::~WarmedUpKeys() {
  // The keys and every state derived from them.
  for (double* value : {&keys.M, &keys.O, &keys.R, &keys.B, &keys.D, &keys.X, &keys.Y, &keys.Z,
                        &keys.Begin, &keys.BlockSize, &keys.BitsPerBlock}) {
    wipeBytes(value, sizeof *value);
  }
  static_assert(std::is_trivially_copyable_v<ChaosGenerator>);
  wipeBytes(&generator, sizeof generator);
}

std::unique_ptr<WarmedUpKeys> loadWarmedUpKeys(const std::string& keyFile) {
  auto loaded = std::make_unique<WarmedUpKeys>();
  KeySet& keys = loaded->keys;
  // Reading the file and its items: the failure names what is wrong with them, in the system's
  // words where the system failed. A pipe is read as well, so that keys can come from a program
  // (<(...)) without being stored in a file.
  failingAbout(keyFile, [&] {
    const InputFile file = readAnyFile(keyFile, kKeyFileReadBytes);
    loaded->keyFile = file.identity;
    keys = parseLaidOutKeyFile(file.bytes).keys;
  });
  warmUpLoaded(*loaded, keyFile);
  return loaded;
}

std::unique_ptr<WarmedUpKeys> warmUpKeySet(const KeySet& keys, const std::string& name) {
  auto loaded = std::make_unique<WarmedUpKeys>();
  loaded->keys = keys;
  warmUpLoaded(*loaded, name);
  return loaded;
}

}  // namespace morv

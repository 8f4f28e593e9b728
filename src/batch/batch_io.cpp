#include "batch/batch_io.h"

#include <istream>
#include <ostream>

#include "common/failure.h"
#include "generator/warm_up.h"
#include "host/posix_file.h"
#include "keys/key_file.h"

namespace morv {

namespace {
constexpr std::string_view kStandardStream = "-";
}

std::unique_ptr<WarmedUpKeys> loadWarmedUpKeys(const std::string& keyFile) {
  auto loaded = std::make_unique<WarmedUpKeys>();
  try {
    loaded->keys = parseKeyFile(readRegularFile(keyFile, kKeyFileMaxBytes)).keys;
    deriveFromKeys(loaded->keys, loaded->table);
    loaded->digits.build();
    warmUp(loaded->generator, loaded->keys);
  } catch (const Failure& failure) {
    // Whatever fails here, the key file is the cause: reading it, its items, or the keys in it.
    throw Failure(keyFile + ": " + failure.what());
  }
  return loaded;
}

std::string inputName(const std::string& name) {
  return name == kStandardStream ? "standard input" : name;
}

std::string readBatchInput(const std::string& name, std::istream& in, std::size_t maxBytes) {
  if (name != kStandardStream) {
    try {
      return readRegularFile(name, maxBytes);
    } catch (const Failure& failure) {
      throw Failure(name + ": " + failure.what());
    }
  }
  std::string bytes(maxBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(maxBytes));
  if (in.bad()) throw Failure("standard input: read error");
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

void writeBatchOutput(const std::string& name, std::string_view bytes, std::ostream& out) {
  if (name == kStandardStream) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) throw Failure("standard output: write error");
    return;
  }
  try {
    const std::unique_ptr<OutputFile> file = createReplacingFile(name, FileAccess::Shared);
    file->write(bytes);
    file->close();
  } catch (const Failure& failure) {
    throw Failure(name + ": " + failure.what());
  }
}

}  // namespace morv

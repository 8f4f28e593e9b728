#include "batch/draws_batch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <semaphore>
#include <string_view>
#include <thread>
#include <utility>

#include "batch/batch_io.h"
#include "batch/warmed_up_keys.h"
#include "cipher/draw_stream.h"
#include "common/failure.h"
#include "files/output_file.h"
#include "files/posix_file.h"
#include "files/standard_streams.h"
#include "host/broken_pipe.h"
#include "keys/key_file.h"
#include "text/number_text.h"

namespace morv {

namespace {

template <typename Value>
struct Named {
  std::string_view name;
  Value value;
};

constexpr std::array<Named<DrawSource>, 7> kSources = {{{"x", DrawSource::X},
                                                        {"y", DrawSource::Y},
                                                        {"z", DrawSource::Z},
                                                        {"d1", DrawSource::D1},
                                                        {"d2", DrawSource::D2},
                                                        {"d3", DrawSource::D3},
                                                        {"bits", DrawSource::Bits}}};
constexpr std::array<Named<DrawFormat>, 3> kFormats = {
    {{"u8", DrawFormat::U8}, {"u32le", DrawFormat::U32le}, {"f64le", DrawFormat::F64le}}};

template <typename Value, std::size_t kCount>
Value namedArgument(const std::array<Named<Value>, kCount>& names, std::string_view option,
                    const std::string& text) {
  for (const auto& named : names) {
    if (named.name == text) return named.value;
  }
  std::string known;
  for (const auto& named : names) {
    known += known.empty() ? "" : ", ";
    known += named.name;
  }
  throw UsageError{std::string(option) + " takes one of " + known + ", not '" + text + "'"};
}

std::optional<std::uint64_t> countArgument(const BatchArguments& arguments, DrawSource source) {
  if (!arguments.has("--count")) return std::nullopt;
  const std::string& text = arguments.value("--count");
  std::uint64_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw UsageError{"--count takes a whole number of 0 or more, not '" + text + "'"};
  }
  if (source == DrawSource::Bits && count % 8 != 0) {
    throw UsageError{"--count of bits takes a multiple of 8 (whole bytes), not '" + text + "'"};
  }
  return count;
}

// Standard output as the draws reach it: through its descriptor where it has one, else through
// the caller's channel.
class DrawOutput final {
 public:
  explicit DrawOutput(BatchHost& host) : host_(host) {}

  // Writes all of `bytes`; false when the reader has closed the pipe. Throws Failure for any
  // other failure of the write.
  bool write(std::string_view bytes) {
    if (host_.outDescriptor < 0) {
      host_.out.write(bytes);
      if (!host_.out.good()) flushStandardOutput(host_.out);
      return true;
    }
    if (writeWhole(host_.outDescriptor, bytes.data(), bytes.size())) return true;
    const int error = errno;
    if (error == EPIPE) return false;
    failingAbout("standard output", [&] { failWithErrno(error, FailureKind::FileError); });
    return false;
  }

 private:
  BatchHost& host_;
};

// Writes the chunks on a thread of its own while the next ones are drawn: copying a chunk into a
// pipe takes about as long as its steps for the wider formats, and this way the two overlap. Two
// chunks are on their way at most, each in an encoder of its own.
class ChunkWriter final {
 public:
  ChunkWriter(DrawOutput& output, DrawSource source, DrawFormat format)
      : encoders_{{source, format}, {source, format}},
        thread_([this, &output] { writeChunks(output); }) {}
  // After a failure of the steps: the chunks handed over are written, and a failure of theirs
  // goes unsaid.
  ~ChunkWriter() { end(); }
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  // The encoder to fill next, once the writer is done with what it held; nullptr when the output
  // has ended (its reader closed it, or a write failed: finish tells which).
  DrawEncoder* nextEncoder() {
    free_.acquire();
    if (stopped_.load()) {
      free_.release();
      return nullptr;
    }
    return &encoders_[next_];
  }
  // Hands over the bytes the encoder from nextEncoder just gave.
  void write(std::string_view bytes) {
    chunks_[next_] = bytes;
    next_ ^= 1;
    full_.release();
  }
  // Waits for the chunks handed over to be written; throws the Failure of a write that failed.
  void finish() {
    end();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  void end() {
    if (!thread_.joinable()) return;
    free_.acquire();
    chunks_[next_] = std::nullopt;
    full_.release();
    thread_.join();
  }

  void writeChunks(DrawOutput& output) {
    // The write that meets a closed pipe is this thread's, and so is its signal.
    const BrokenPipeHeld brokenPipe;
    for (int slot = 0;; slot ^= 1) {
      full_.acquire();
      if (!chunks_[slot]) return;
      if (!stopped_.load()) {
        try {
          if (!output.write(*chunks_[slot])) stopped_.store(true);
        } catch (...) {
          failure_ = std::current_exception();
          stopped_.store(true);
        }
      }
      free_.release();
    }
  }

  DrawEncoder encoders_[2];
  std::optional<std::string_view> chunks_[2];
  int next_ = 0;
  std::counting_semaphore<2> free_{2};
  std::counting_semaphore<2> full_{0};
  std::atomic<bool> stopped_{false};
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace

int RunDrawsSubcommand(const BatchArguments& arguments, BatchHost& host) {
  const DrawSource source = namedArgument(kSources, "--of", arguments.value("--of"));
  const DrawFormat format = arguments.has("--format")
                                ? namedArgument(kFormats, "--format", arguments.value("--format"))
                                : defaultDrawFormat(source);
  if (!drawFormatFits(source, format)) {
    throw UsageError{"--of bits takes --format u8 only (8 bits a byte), not '" +
                     arguments.value("--format") + "'"};
  }
  const std::optional<std::uint64_t> count = countArgument(arguments, source);
  if (writesToTerminal("-", host)) throw binaryOnTerminal(false);

  const std::string& keyFile = arguments.value("--keys");
  const std::unique_ptr<WarmedUpKeys> loaded = loadWarmedUpKeys(keyFile);
  if (const auto problem = drawKeysProblem(source, format, loaded->keys)) {
    throw Failure(keyNamed("Block Size", numberTextBare(loaded->keys.BlockSize)) + ": " + *problem +
                  "; --format u32le holds any block size")
        .about(keyFile);
  }
  prepareStandardOutput(host, oneFileRules(arguments, *loaded));
  flushStandardOutput(host.out);

  DrawOutput output(host);
  ChunkWriter writer(output, source, format);
  std::uint64_t left = count.value_or(kUnboundedSteps);
  while (left > 0) {
    DrawEncoder* const encoder = writer.nextEncoder();
    if (encoder == nullptr) break;
    const std::uint64_t draws = std::min(left, DrawEncoder::kChunkDraws);
    try {
      writer.write(encoder->encode(loaded->generator, draws));
    } catch (const Failure& failure) {
      throw keyFailure(keyFile, failure);
    }
    if (count) left -= draws;
  }
  // A reader that closed the pipe has all it wanted: the run ends as a whole one does.
  writer.finish();
  flushStandardOutput(host.out);
  return 0;
}

}  // namespace morv

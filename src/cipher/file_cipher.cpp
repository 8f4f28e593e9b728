#include "cipher/file_cipher.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>

#include "cipher/block_engine.h"
#include "cipher/shared_draws.h"
#include "common/failure.h"
#include "common/whole_number.h"

namespace morv {

namespace {

constexpr std::string_view kTwoLineEnds = "\r\n\r\n";

// The pad text's lengths: INT(r x 68) + 10 characters before the plaintext, INT((r1 + r2) x 34)
// + 10 after it, each 77 at most since r, r1 and r2 are below 1.
constexpr double kPrefixSpread = 68;
constexpr double kSuffixSpread = 34;
constexpr double kLeastPad = 10;
static_assert(kMostPadBytes == (kPrefixSpread - 1 + kLeastPad) +
                                   (2 * kSuffixSpread - 1 + kLeastPad) + 2 * kTwoLineEnds.size());

// The shared draws of the tools when they reach `blocks` blocks (and the fill after them, with
// `withFill`), else nothing: the file then draws its own steps.
SharedDraws* sharedFor(const CipherTools& tools, std::size_t blocks, bool withFill) {
  if (tools.shared == nullptr) return nullptr;
  const auto count = static_cast<int>(std::min<std::size_t>(blocks, INT_MAX));
  return tools.shared->reach(count, withFill) ? tools.shared : nullptr;
}

void appendPadCharacters(SecretText& text, std::int32_t count, const RandomDraw& random) {
  for (std::int32_t i = 0; i < count; ++i) text += padCharacter(random());
}

}  // namespace

// A draw of 0.5 gives 78.5, which rounds to the even 78, "N". Draws in [0, 1) stay below 128, so
// padding never makes a text unfit for 7-bit keys.
char padCharacter(double r) {
  const double scaled = r * 93;
  return static_cast<char>(toInt32(scaled + 32));
}

SecretText withPadText(std::string_view plaintext, const RandomDraw& random) {
  SecretText text;
  // The sums are taken as doubles, so that no draw outside [0, 1) can overflow an integer: it
  // fails with "Overflow" instead.
  const std::int32_t prefixLength = toInt32(std::floor(random() * kPrefixSpread) + kLeastPad);
  appendPadCharacters(text, prefixLength, random);
  text += kTwoLineEnds;
  text += plaintext;
  text += kTwoLineEnds;
  const double first = random();
  const double sum = first + random();
  const std::int32_t suffixLength = toInt32(std::floor(sum * kSuffixSpread) + kLeastPad);
  appendPadCharacters(text, suffixLength, random);
  return text;
}

std::uint64_t encryptionSteps(std::size_t length, const KeySet& keys) {
  const auto blockSize = static_cast<std::size_t>(cipherBlockSize(keys));
  const std::uint64_t units = (length + blockSize - 1) / blockSize * blockSize;
  const std::uint64_t fill = keys.printable() ? EncryptedFileWriter::fillPairsAfter(units) : 0;
  return units * (keys.eightBits() ? 8 : 7) + fill;
}

std::uint64_t mostFileSteps(const KeySet& keys) {
  // A longer text never takes fewer blocks, and the same blocks take the same fill.
  return encryptionSteps(kPlaintextMaxBytes + kMostPadBytes, keys);
}

std::optional<Failure> encryptProblem(std::string_view text, const KeySet& keys) {
  if (auto problem = cipherBlockSizeProblem(keys)) return problem;
  if (keys.eightBits()) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto value = static_cast<unsigned char>(text[i]);
    if (value > 127) {
      return Failure(FailureKind::NeedsEightBits,
                     "Byte " + std::to_string(i + 1) + " of the plaintext is " +
                         std::to_string(value) +
                         ": with 7 bits only bytes below 128 can be enciphered, so this file "
                         "needs 8 bits");
    }
  }
  return std::nullopt;
}

CipherRun encryptText(std::string_view text, const CipherTools& tools, EncryptedFileWriter& writer,
                      CipherObserver& observer, const RandomDraw& random) {
  if (const auto problem = encryptProblem(text, tools.keys)) throw *problem;
  BlockEngine engine(tools.keys, tools.table);
  const auto blockSize = static_cast<std::size_t>(engine.blockSize());
  const std::size_t fullBlocks = text.size() / blockSize;
  const std::size_t remainder = text.size() - fullBlocks * blockSize;
  const std::size_t blocks = fullBlocks + (remainder > 0 ? 1 : 0);
  const bool printable = tools.keys.printable();
  SharedDraws* const shared = sharedFor(tools, blocks, printable);
  const auto encipher = [&](std::string_view block, std::size_t k) {
    if (shared != nullptr) {
      engine.encipher(block, shared->table(static_cast<int>(k)), writer, observer);
    } else {
      engine.encipher(block, tools.generator, writer, observer);
    }
  };
  for (std::size_t k = 1; k <= fullBlocks; ++k) {
    // Counts the last block even when there is none.
    observer.phase(CipherPhase::EncryptBlockStarts, static_cast<std::int64_t>(fullBlocks - k + 2));
    encipher(text.substr((k - 1) * blockSize, blockSize), k);
  }
  CipherRun run;
  run.blocks = static_cast<int>(fullBlocks);
  if (remainder > 0) {
    SecretText last(text.substr(fullBlocks * blockSize));
    last += kTwoLineEnds;
    while (last.size() % blockSize != 0) last += padCharacter(random());
    observer.phase(CipherPhase::EncryptLastBlockStarts, 0);
    encipher(last, blocks);
    ++run.blocks;
  }
  if (shared == nullptr) {
    writer.finish(tools.generator);
  } else {
    writer.finish(printable ? shared->fillAfter(static_cast<int>(blocks))
                            : std::span<const std::uint8_t>{});
  }
  run.flipValuesAboveOne = engine.flipValuesAboveOne();
  return run;
}

std::optional<Failure> decryptProblem(std::string_view file, std::int64_t start,
                                      const KeySet& keys) {
  if (auto problem = cipherBlockSizeProblem(keys)) return problem;
  if (auto problem = encryptedFileSizeProblem(file.size())) return problem;
  return sevenBitBodyProblem(file, start, keys);
}

CipherRun decryptFile(std::string_view file, std::int64_t start, const CipherTools& tools,
                      ByteSink& output, CipherObserver& observer) {
  if (const auto problem = decryptProblem(file, start, tools.keys)) throw *problem;
  BlockEngine engine(tools.keys, tools.table);
  // A block gives at most as many bytes as its text has characters, so the file's size is room
  // enough: the plaintext is not left behind in copies as it grows.
  StringSink deciphered(file.size());
  CipherRun run;
  SharedDraws* const shared =
      tools.shared == nullptr
          ? nullptr
          : sharedFor(tools, static_cast<std::size_t>(countBlocks(file, start, tools.keys)), false);
  scanBlocks(file, start, tools.keys, [&](const FoundBlock& block) {
    observer.phase(CipherPhase::DecryptBlockStarts, block.progress);
    if (shared != nullptr) {
      engine.decipher(block.text, block.number, shared->table(block.number), deciphered, observer);
    } else {
      engine.decipher(block.text, block.number, tools.generator, deciphered, observer);
    }
    run.blocks = block.number;
  });
  if (!deciphered.bytes().empty()) output.write(deciphered.bytes());
  run.flipValuesAboveOne = engine.flipValuesAboveOne();
  return run;
}

}  // namespace morv

// The key file reader on any bytes. Whatever it reads saves and loads back to a key set that
// drives the generator exactly as the one read, and acceptance with a short warm-up either
// succeeds with finite values or fails with a Failure. The layout check agrees with the reader:
// what it lets through has every item, and what the program saves passes it.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/scramble_table.h"
#include "common/failure.h"
#include "fuzz_support.h"
#include "generator/chaos_generator.h"
#include "generator/warm_up.h"
#include "keys/key_file.h"
#include "keys/key_set.h"
#include "support/key_sets.h"
#include "text/entry_parse.h"
#include "text/number_text.h"

namespace {

using morv::fuzz::check;

// Enough steps to carry a difference in the keys into the values; the real warm-up takes up to
// 32767, which would make each run a thousand times slower for nothing more to find.
constexpr std::int16_t kWarmUpBound = 40;

struct Warmed {
  bool failed = false;
  double values[6] = {};
};

Warmed warmUpBounded(const morv::KeySet& keys) {
  Warmed result;
  try {
    morv::ChaosGenerator generator;
    generator.resetFromKeys(keys);
    const std::int16_t steps = std::min(morv::warmUpCount(keys), kWarmUpBound);
    for (std::int16_t i = 0; i < steps; ++i) generator.step();
    const double values[6] = {generator.X(),  generator.Y(),  generator.Z(),
                              generator.d1(), generator.d2(), generator.d3()};
    for (int i = 0; i < 6; ++i) {
      check(std::isfinite(values[i]), "a warm-up that succeeds leaves finite values");
      result.values[i] = values[i];
    }
  } catch (const morv::Failure&) {
    result.failed = true;
  }
  return result;
}

bool sameBits(double a, double b) { return std::signbit(a) == std::signbit(b) && a == b; }

void checkNumberKept(double read, double reloaded) {
  const std::string text = morv::numberTextBare(read);
  // Where the number text reads back to the key, the file keeps it exactly; elsewhere the saved
  // key is the one the text shows.
  const morv::NumberEntry entry = morv::ParseNumberEntry(text);
  if (entry.outcome == morv::EntryOutcome::Value && entry.value == read) {
    check(reloaded == read, "a key whose text reads back is saved exactly", text);
  }
  check(morv::numberTextBare(reloaded) == text, "a saved key shows as the key read", text);
}

constexpr double morv::KeySet::*kNumberKeys[] = {
    &morv::KeySet::M,     &morv::KeySet::O,        &morv::KeySet::R, &morv::KeySet::B,
    &morv::KeySet::D,     &morv::KeySet::X,        &morv::KeySet::Y, &morv::KeySet::Z,
    &morv::KeySet::Begin, &morv::KeySet::BlockSize};

// What the layout check lets through is read line by line: each of its first 13 lines, set among
// the lines of a sound key file in its place, gives the item it gave in the whole file and moves
// none of the others (a line that the reader ends early, or runs on from, would shift them).
void checkReadInPlace(std::string_view bytes, const morv::KeyFileContents& read) {
  const morv::KeySet sound = morv::test::suggestedKeys();
  const std::string soundFile(morv::formatKeyFile("sound", sound).view());
  const std::vector<std::string_view> soundLines = morv::keyFileLines(soundFile);
  const std::vector<std::string_view> lines = morv::keyFileLines(bytes);
  for (std::size_t i = 0; i < soundLines.size(); ++i) {
    std::string file;
    for (std::size_t j = 0; j < soundLines.size(); ++j) {
      file += j == i ? lines[i] : soundLines[j];
      file += "\r\n";
    }
    morv::KeyFileContents one;
    try {
      one = morv::parseKeyFile(file);
    } catch (const morv::Failure& failure) {
      check(false, "a line of a laid-out file reads in a sound file", failure.what());
    }
    check(one.comment == (i == 0 ? read.comment : "sound"), "a laid-out line keeps the comment",
          lines[i]);
    for (std::size_t k = 0; k < std::size(kNumberKeys); ++k) {
      const auto key = kNumberKeys[k];
      check(sameBits(one.keys.*key, (i == k + 1 ? read.keys : sound).*key),
            "a laid-out line keeps the keys in their places", lines[i]);
    }
    check(one.keys.Printable == (i == 11 ? read.keys : sound).Printable,
          "a laid-out line keeps Printable in its place", lines[i]);
    check(one.keys.Bits == (i == 12 ? read.keys : sound).Bits,
          "a laid-out line keeps Bits in its place", lines[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool laidOut = !morv::keyFileLayoutProblem(bytes).has_value();
  morv::KeyFileContents read;
  try {
    read = morv::parseKeyFile(bytes);
  } catch (const morv::Failure& failure) {
    const std::string what = failure.what();
    check(!laidOut || size > morv::kKeyFileMaxBytes || what.ends_with(morv::kOverflow),
          "a file laid out as a key file has every item", what);
    return 0;
  }
  if (laidOut) checkReadInPlace(bytes, read);
  for (const double value :
       {read.keys.M, read.keys.O, read.keys.R, read.keys.B, read.keys.D, read.keys.X, read.keys.Y,
        read.keys.Z, read.keys.Begin, read.keys.BlockSize}) {
    check(std::isfinite(value), "a key read is finite");
  }

  const std::string saved(morv::formatKeyFile(read.comment, read.keys).view());
  // A quoted text runs to its closing quote, over line ends too, and is saved as read, so that it
  // loads back the same; a text holding a line end cannot be laid out on its one line, though, and
  // the readers that take only the layout refuse such a file by the line that is not.
  const auto holdsLineEnd = [](const std::string& text) {
    return text.find('\n') != std::string::npos;
  };
  if (!holdsLineEnd(read.keys.Printable) && !holdsLineEnd(read.keys.Bits)) {
    check(!morv::keyFileLayoutProblem(saved).has_value(), "a saved key file is laid out as one",
          saved);
  }
  std::optional<morv::KeyFileContents> reloaded;
  try {
    reloaded = morv::parseKeyFile(saved);
  } catch (const morv::Failure& failure) {
    check(false, "a saved key file loads", failure.what());
  }
  check(reloaded->comment == read.comment, "the comment is kept", read.comment);
  check(reloaded->keys.Printable == read.keys.Printable, "Printable is kept", read.keys.Printable);
  check(reloaded->keys.Bits == read.keys.Bits, "Bits is kept", read.keys.Bits);
  check(reloaded->keys.printable() == read.keys.printable(), "the form is kept");
  check(reloaded->keys.eightBits() == read.keys.eightBits(), "the bit count is kept");
  checkNumberKept(read.keys.M, reloaded->keys.M);
  checkNumberKept(read.keys.O, reloaded->keys.O);
  checkNumberKept(read.keys.R, reloaded->keys.R);
  checkNumberKept(read.keys.B, reloaded->keys.B);
  checkNumberKept(read.keys.D, reloaded->keys.D);
  checkNumberKept(read.keys.X, reloaded->keys.X);
  checkNumberKept(read.keys.Y, reloaded->keys.Y);
  checkNumberKept(read.keys.Z, reloaded->keys.Z);
  checkNumberKept(read.keys.Begin, reloaded->keys.Begin);
  checkNumberKept(read.keys.BlockSize, reloaded->keys.BlockSize);
  // Saving what was loaded back changes nothing more.
  check(morv::formatKeyFile(reloaded->comment, reloaded->keys) == saved,
        "a second save gives the same bytes");

  // Acceptance: the table and the bits per block, then the warm-up count.
  morv::KeySet accepted = read.keys;
  morv::ScrambleTable table;
  try {
    morv::deriveFromKeys(accepted, table);
    morv::warmUpCount(accepted);
  } catch (const morv::Failure&) {
    return 0;
  }
  check(table.lastPosition() >= 0 && table.lastPosition() <= 8191, "the table fits its bound");
  check(accepted.BitsPerBlock == morv::bitsPerBlockFor(accepted), "BitsPerBlock is derived");

  const Warmed first = warmUpBounded(accepted);
  // With every key kept exactly, the reloaded keys take the very same steps (a negative zero read
  // back as zero included).
  const morv::KeySet& a = read.keys;
  const morv::KeySet& b = reloaded->keys;
  const bool exact = a.M == b.M && a.O == b.O && a.R == b.R && a.B == b.B && a.D == b.D &&
                     a.X == b.X && a.Y == b.Y && a.Z == b.Z && a.Begin == b.Begin &&
                     a.BlockSize == b.BlockSize;
  if (!exact) return 0;
  morv::KeySet acceptedAgain = b;
  morv::ScrambleTable tableAgain;
  morv::deriveFromKeys(acceptedAgain, tableAgain);
  const Warmed second = warmUpBounded(acceptedAgain);
  check(first.failed == second.failed, "the reloaded keys fail where the keys read fail");
  if (first.failed) return 0;
  for (int i = 0; i < 6; ++i) {
    check(sameBits(first.values[i], second.values[i]), "the reloaded keys give the same values");
  }
  return 0;
}

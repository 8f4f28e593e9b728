#include "files/dos_path.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/failure.h"
#include "display/cp437.h"
#include "files/posix_file.h"

namespace morv {

namespace {

// The characters DOS refuses in a name; the colon is judged apart, as it may end a drive text.
constexpr std::string_view kRefusedInName = "*?\"<>|";

// A name holding the stand-in for a character without a code page byte (typed, or read from the
// host) must be refused, never saved or opened under what is left of it.
static_assert(kRefusedInName.find(static_cast<char>(kNoGlyph)) != std::string_view::npos);

bool isRefusedInName(char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code < 0x20 || code == 0x7F) return true;
  return kRefusedInName.find(c) != std::string_view::npos;
}

}  // namespace

DosPath parseDosPath(std::string_view typed) {
  if (typed.empty() || std::any_of(typed.begin(), typed.end(), isRefusedInName)) {
    throw Failure(FailureKind::BadFileName);
  }
  DosPath path;
  if (typed.size() >= 2 && typed[1] == ':' && typed[0] != ':') {
    path.drive = asciiUpper(typed[0]);
    typed.remove_prefix(2);
  }
  // A second colon is a drive text typed again in front of a name that already has one.
  if (typed.empty() || typed.find(':') != std::string_view::npos)
    throw Failure(FailureKind::BadFileName);
  std::size_t start = 0;
  while (start <= typed.size()) {
    const std::size_t end = std::min(typed.find_first_of("\\/", start), typed.size());
    const std::string_view part = typed.substr(start, end - start);
    if (part == "..") {
      if (!path.parts.empty()) path.parts.pop_back();
    } else if (!part.empty() && part != ".") {
      path.parts.emplace_back(part);
    }
    start = end + 1;
  }
  // What is left names a folder (the root), not a file.
  if (path.parts.empty()) throw Failure(FailureKind::BadFileName);
  return path;
}

std::optional<char> parseDriveText(std::string_view text) {
  if (text.size() != 2 || text[1] != ':') return std::nullopt;
  return asciiUpper(text[0]);
}

}  // namespace morv

/*
 * Derives the bits of a block from a key set and finds a number key's member through a table of
 * member pointers.
 */
#include "keys/key_set.h"

#include <array>
#include <utility>

namespace morv {

double bitsPerBlockFor(const KeySet& keys) { return keys.BlockSize * (keys.eightBits() ? 8 : 7); }

double KeySet::*numberKeyNamed(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, double KeySet::*>, 9> kKeys{{
      {"M", &KeySet::M},
      {"O", &KeySet::O},
      {"R", &KeySet::R},
      {"B", &KeySet::B},
      {"D", &KeySet::D},
      {"X", &KeySet::X},
      {"Y", &KeySet::Y},
      {"Z", &KeySet::Z},
      {"Begin", &KeySet::Begin},
  }};
  // The match is exact, case included: "begin" finds nothing and gives nullptr.
  for (const auto& [keyName, member] : kKeys) {
    if (keyName == name) return member;
  }
  return nullptr;
}

}  // namespace morv

#pragma once
// Letter case as the program has always treated it: only a to z and A to Z have a case; every
// other byte, code page glyphs included, stays as it is.

#include <string>

namespace morv {

constexpr char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

inline std::string asciiUpperCase(std::string text) {
  for (char& c : text) c = asciiUpper(c);
  return text;
}

}  // namespace morv

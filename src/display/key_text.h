#pragma once
// A key press as the program sees it: one character, or two characters (code 0 followed by the
// key's scan code) for function, cursor and other extended keys. Backspace, Tab, Enter and Escape
// arrive as their control codes 8, 9, 13 and 27.

#include <string>
#include <string_view>

namespace morv {

using KeyText = std::string;

namespace key {
inline constexpr char kBackspace = 8;
inline constexpr char kTab = 9;
inline constexpr char kEnter = 13;
inline constexpr char kEscape = 27;
}  // namespace key

// Scan codes of the extended keys the program knows.
namespace scan {
inline constexpr unsigned char kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr unsigned char kF10 = 68;
inline constexpr unsigned char kHome = 71;
inline constexpr unsigned char kUp = 72;
inline constexpr unsigned char kPageUp = 73;
inline constexpr unsigned char kLeft = 75;
inline constexpr unsigned char kRight = 77;
inline constexpr unsigned char kEnd = 79;
inline constexpr unsigned char kDown = 80;
inline constexpr unsigned char kPageDown = 81;
inline constexpr unsigned char kInsert = 82;
inline constexpr unsigned char kDelete = 83;
inline constexpr unsigned char kF11 = 133;
inline constexpr unsigned char kF12 = 134;
}  // namespace scan

inline KeyText extendedKey(unsigned char scanCode) {
  return KeyText{'\0', static_cast<char>(scanCode)};
}

inline bool isExtendedKey(std::string_view key) { return key.size() == 2 && key[0] == '\0'; }

inline unsigned char scanCodeOf(std::string_view key) {
  return isExtendedKey(key) ? static_cast<unsigned char>(key[1]) : 0;
}

}  // namespace morv

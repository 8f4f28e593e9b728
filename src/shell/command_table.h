#pragma once
// The commands of the full menu, each one entry: the key that runs it, its row on the menu, and
// the function that runs it over one context. Adding a command is adding one entry.

#include <span>
#include <string>
#include <string_view>

namespace morv {

class ChaosGenerator;
class Clock;
class Console;
class Drives;
class RandomSource;
class ScrambleTable;
struct ColourScheme;
struct KeySet;

// What a command may use: the program's console, drives, clock and random source, the key set
// in force, the generator as the warm-up left it, the tables derived at start-up and at
// acceptance, and the colour scheme.
struct CommandContext {
  Console& console;
  Drives& drives;
  Clock& clock;
  RandomSource& random;
  const KeySet& keys;
  ChaosGenerator& generator;
  ScrambleTable& table;
  const ColourScheme& colours;
};

struct MenuCommand {
  std::string_view key;      // the menu choice, "2" to "6"
  std::string_view menuRow;  // the text of its row on the full menu
  // Runs the command from its first screen to its return to the menu. Throws Failure (or any
  // other exception) for the shell's error routing.
  void (*run)(CommandContext& context);
};

// The shell's own choices, around the commands: key entry before the first and the exit after
// the last, so that the full menu's keys are digits in a row.
inline constexpr std::string_view kKeyEntryKey = "1";
inline constexpr std::string_view kExitKey = "7";

// The commands after key entry, in the order of their menu rows.
std::span<const MenuCommand> menuCommands();

// The entry for the menu choice `key`; nullptr when no command has that key.
const MenuCommand* findMenuCommand(std::string_view key);

// The reminders on row 25: of the menu before keys are accepted, which takes key entry and the
// exit ("{Press 1 Or 7}"), and of the full menu, from its first key to its last ("{Press 1,...7}").
std::string firstMenuReminder();
std::string fullMenuReminder();

// Whether `key` is a choice of the full menu: key entry, a command or the exit.
bool isFullMenuChoice(std::string_view key);

}  // namespace morv

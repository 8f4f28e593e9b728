#pragma once
// The program's entry and outer loop: the colour question, the welcome screen, the gated main
// menu with its warm-up before each generator command, the exit, and the routing of failures to
// the error screens.

#include <string>

#include "cipher/binary_digits.h"
#include "cipher/scramble_table.h"
#include "generator/chaos_generator.h"
#include "keys/key_entry_dialogue.h"
#include "keys/key_set.h"

namespace morv {

class Console;
class Clock;
class RandomSource;

struct ColourScheme {
  double NormalForeground = 1;
  double Background = 0;
  double BrightForeground = 1;
  double HighlightForeground = 29;
};

// How a run ended. The report, when there is one, is printed once the terminal is restored.
struct RunOutcome {
  int exitStatus = 0;
  std::string report;
};

class Program final : public KeyAcceptor {
 public:
  Program(Console& console, Clock& clock, RandomSource& random);

  RunOutcome RunProgram();
  void AcceptKeySet() override;

  bool keysReady() const { return keysReady_; }
  const KeySet& keySet() const { return keys_; }
  const ColourScheme& colourScheme() const { return colours_; }
  const BinaryDigitTable& digitTable() const { return digits_; }
  const ScrambleTable& scrambleTable() const { return table_; }

 private:
  void askForColourDisplay();
  void showWelcomeScreen();
  void drawMenu();
  // Runs one menu choice; false once the exit is confirmed.
  bool runChoice(const std::string& choice);
  void runCommand(const std::string& choice);
  bool exitConfirmed();
  void showExitScreen();
  RunOutcome endAfterFailure(const std::string& what);

  Console& console_;
  Clock& clock_;
  RandomSource& random_;
  ColourScheme colours_;
  KeySet keys_;
  ChaosGenerator generator_;
  ScrambleTable table_;
  BinaryDigitTable digits_;
  bool keysReady_ = false;
};

}  // namespace morv

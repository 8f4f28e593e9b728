#pragma once
// The program's entry and outer loop: the colour question, the welcome screen, the gated main
// menu with its warm-up before each generator command, the exit, and the routing of failures to
// the error screens.

#include <string>

#include "cipher/accepted_keys.h"
#include "cipher/scramble_table.h"
#include "generator/chaos_generator.h"
#include "keys/key_entry_dialogue.h"
#include "keys/key_set.h"

namespace morv {

class Console;
class Clock;
class Drives;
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

// The interactive program over one console, with key files and commands on `drives` and the
// clock and random source the commands take. Nothing it holds is copied.
class Program final : public KeyAcceptor {
 public:
  Program(Console& console, Drives& drives, Clock& clock, RandomSource& random);

  // Runs from the colour question to the exit screen. Every exception of a dialogue or command
  // (the program's failures and any other std::exception) is routed to the error screens and
  // ends the run with status 1; the terminal's TerminalStop passes through.
  RunOutcome RunProgram();
  // Derives BitsPerBlock and the scramble table from the keys and opens the full menu. Throws
  // Failure when the block size is beyond the table.
  void AcceptKeySet() override;

  bool keysReady() const { return keysReady_; }
  const KeySet& keySet() const { return accepted_.keys; }
  const ScrambleTable& scrambleTable() const { return accepted_.table; }

 private:
  void askForColourDisplay();
  void showWelcomeScreen();
  void drawMenu();
  // Runs one menu choice; false once the exit is confirmed.
  bool runChoice(const std::string& choice);
  bool exitConfirmed();
  void showExitScreen();
  RunOutcome endAfterFailure(const std::string& what);

  Console& console_;
  Drives& drives_;
  Clock& clock_;
  RandomSource& random_;
  ColourScheme colours_;
  AcceptedKeys accepted_;
  bool keysReady_ = false;
};

}  // namespace morv

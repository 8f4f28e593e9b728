/*
 * Checks the screen output and tones that consoleActionsFor gives for each phase in a table.
 * script() flattens a phase's list of actions into one line, and the test compares that line with
 * a literal, so a change of wording, position, pitch or order shows as a string difference. The
 * actions are read as data, with no console or terminal involved.
 */
#include "cipher/cipher_phases.h"

#include <gtest/gtest.h>

#include <string>

namespace morv {
namespace {

// The actions of a phase in one line: "cls", "clear R", "at R,C", "'text'", "#" for the number,
// "/" for a line end, "beep F".
std::string script(CipherPhase phase) {
  std::string line;
  for (const ConsoleAction& action : consoleActionsFor(phase)) {
    // Every case appends some text, so an empty line can only mean the first action, which gets no
    // separator.
    if (!line.empty()) line += "; ";
    switch (action.kind) {
      case ConsoleAction::Kind::ClearScreen: line += "cls"; break;
      case ConsoleAction::Kind::ClearRow:
        // The column is left out of "clear R", so it is checked here instead.
        EXPECT_EQ(action.column, kStatusColumn);
        line += "clear " + std::to_string(action.row);
        break;
      case ConsoleAction::Kind::MoveCursor:
        line += "at " + std::to_string(action.row) + "," + std::to_string(action.column);
        break;
      case ConsoleAction::Kind::PrintText:
        // The "/" goes outside the quotes, which keeps trailing blanks of the text visible.
        line += "'" + std::string(action.text) + "'" + (action.lineEnd ? "/" : "");
        break;
      case ConsoleAction::Kind::PrintNumber: line += action.lineEnd ? "#/" : "#"; break;
      case ConsoleAction::Kind::Beep:
        // Without the cast, to_string would write a floating-point 1000 as "1000.000000".
        line += "beep " + std::to_string(static_cast<int>(action.frequencyHz));
        break;
    }
  }
  return line;
}

TEST(CipherPhases, EachPhaseClearsPrintsAndSoundsInTheProgramsOrder) {
  using P = CipherPhase;
  // Order counts: StoringFile sounds before it clears, StoringBlock only after its text.
  const struct {
    CipherPhase phase;
    const char* script;
  } cases[] = {
      {P::EncryptBlockStarts, "cls; at 5,5; 'Working On Block '; #/"},
      {P::EncryptLastBlockStarts, "cls; at 5,5; 'Working On Last Block'/"},
      {P::ScrambleStarts, "beep 1000"},
      {P::GettingScrambleData, "clear 12; at 12,5; 'Getting Scramble Data '/; beep 1500"},
      {P::FirstBlockScramble,
       "clear 12; clear 14; at 14,5; 'Now Processing The File - First Block Scramble'/; beep 2000"},
      {P::AlteringBitValues,
       "clear 14; at 14,5; 'Now Processing The File - Altering Bit Values '/; beep 1500"},
      {P::SecondBlockScramble,
       "clear 14; at 14,5; 'Now Processing The File - Second Block Scramble'/; beep 1000"},
      {P::StoringFile, "beep 500; clear 14; clear 16; at 16,5; 'Now Storing File'"},
      {P::ScrambleDone, "clear 16"},
      {P::DecryptBlockStarts, "cls; at 5,5; 'Block File - '; #; ' Bytes Left To Do       '/"},
      {P::GettingBlockData, "clear 10; at 10,5; 'Getting Data For File Block - '; #/; beep 1000"},
      {P::BitTextEmptied, "beep 1750"},
      {P::FirstInverseScramble,
       "clear 12; at 12,5; 'Now Processing File Block - First Inverse Scramble'/; beep 2000"},
      {P::RestoringBitValues,
       "clear 10; clear 12; at 12,5; 'Now Processing File Block - Restoring Bit Values'/; "
       "beep 2250"},
      {P::SecondInverseScramble,
       "clear 12; at 12,5; 'Now Processing File Block - Second Inverse Scramble'/; beep 2500"},
      {P::StoringBlock, "clear 12; clear 14; at 14,5; 'Storing File Block To Disk'; beep 500"},
      {P::UnscrambleDone, "clear 12; clear 14"},
  };
  for (const auto& c : cases) {
    // The streamed phase value tells which row failed, as the loop goes on after a mismatch.
    EXPECT_EQ(script(c.phase), c.script) << static_cast<int>(c.phase);
  }
  // Neither the clear width nor the tone length appears in the script lines.
  EXPECT_EQ(kStatusClearWidth, 72);
  EXPECT_EQ(kPhaseToneTicks, 0.1);
}

}  // namespace
}  // namespace morv

#pragma once
// The points at which encryption and decryption show their progress, and what the screen does at
// each. The cores report the phases in order; the dialogue's observer runs the console actions of
// each phase as listed by consoleActionsFor, so the texts, rows and tones live here and nowhere
// else. The batch tool passes an observer that does nothing.

#include <cstdint>
#include <span>
#include <string_view>

namespace morv {

// In the order they are reported; each comment gives the phase's console actions (rows cleared
// with 72 blanks from column 5, texts from column 5, tones of 0.1 clock tick; "LE" a line end).
// Phases with a number show it with PrintNumber (sign position, digits, one trailing blank).
enum class CipherPhase : std::uint8_t {
  // Encryption, once per full block, before the engine; number: the blocks still to do including
  // this one, plus one for a last block (counted even when there is none).
  //   clear screen; row 5: "Working On Block " number LE
  EncryptBlockStarts,
  // Encryption, before the last, completed block (only when the text does not fill whole blocks).
  //   clear screen; row 5: "Working On Last Block" LE
  EncryptLastBlockStarts,

  // The scramble engine, once per block, in this order:
  //   beep 1000 Hz (then the bit text is built)
  ScrambleStarts,
  //   clear 12; row 12: "Getting Scramble Data " LE; beep 1500 Hz (then the table is drawn)
  GettingScrambleData,
  //   clear 12, 14; row 14: "Now Processing The File - First Block Scramble" LE; beep 2000 Hz
  FirstBlockScramble,
  //   clear 14; row 14: "Now Processing The File - Altering Bit Values " LE; beep 1500 Hz
  AlteringBitValues,
  //   clear 14; row 14: "Now Processing The File - Second Block Scramble" LE; beep 1000 Hz
  SecondBlockScramble,
  //   beep 500 Hz; clear 14, 16; row 16: "Now Storing File" (no LE) (then the units are written)
  StoringFile,
  //   clear 16
  ScrambleDone,

  // Decryption, once per block found, before the engine; number: the progress number, the file's
  // length less the position that completed the block plus the scan's start.
  //   clear screen; row 5: "Block File - " number " Bytes Left To Do       " LE
  DecryptBlockStarts,

  // The unscramble engine, once per block, in this order:
  //   clear 10; row 10: "Getting Data For File Block - " number LE; beep 1000 Hz; the number is
  //   the block number (then the table is drawn)
  GettingBlockData,
  //   beep 1750 Hz (then the bit text is read from the block)
  BitTextEmptied,
  //   clear 12; row 12: "Now Processing File Block - First Inverse Scramble" LE; beep 2000 Hz
  FirstInverseScramble,
  //   clear 10, 12; row 12: "Now Processing File Block - Restoring Bit Values" LE; beep 2250 Hz
  RestoringBitValues,
  //   clear 12; row 12: "Now Processing File Block - Second Inverse Scramble" LE; beep 2500 Hz
  SecondInverseScramble,
  //   clear 12, 14; row 14: "Storing File Block To Disk" (no LE); beep 500 Hz (then the bytes
  //   are written)
  StoringBlock,
  //   clear 12, 14
  UnscrambleDone,
};

// Receives the phases of an encryption or decryption as they happen.
class CipherObserver {
 public:
  CipherObserver() = default;
  CipherObserver(const CipherObserver&) = delete;
  CipherObserver& operator=(const CipherObserver&) = delete;
  virtual ~CipherObserver() = default;

  // `number` is the number the phase shows (see CipherPhase), 0 for the phases without one. May
  // throw; the core then stops where it is.
  virtual void phase(CipherPhase phase, std::int64_t number) = 0;
};

// For the batch tool: shows nothing.
class NullCipherObserver final : public CipherObserver {
 public:
  void phase(CipherPhase, std::int64_t) override {}
};

// One console operation of a phase.
struct ConsoleAction {
  enum class Kind : std::uint8_t {
    ClearScreen,
    ClearRow,     // ClearField of kStatusClearWidth blanks at (row, kStatusColumn)
    MoveCursor,   // to (row, column)
    PrintText,    // text, followed by a line end when lineEnd
    PrintNumber,  // the phase's number, followed by a line end when lineEnd
    Beep,         // frequencyHz for kPhaseToneTicks
  };
  Kind kind;
  int row = 0;
  int column = 0;
  std::string_view text;
  bool lineEnd = false;
  double frequencyHz = 0;
};

inline constexpr int kStatusColumn = 5;
inline constexpr int kStatusClearWidth = 72;
inline constexpr double kPhaseToneTicks = 0.1;

// The console actions of a phase, to be run in order.
std::span<const ConsoleAction> consoleActionsFor(CipherPhase phase);

}  // namespace morv

#pragma once
// What the encrypt and decrypt commands show alike: the progress of the block engines, the file
// name asked after a listing of the drive, the refusal of a file, and the elapsed time.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "cipher/cipher_phases.h"
#include "display/screen.h"

namespace morv {

class Console;
class Drives;

// Runs each phase's console actions as the cipher cores report them.
class ScreenCipherObserver final : public CipherObserver {
 public:
  explicit ScreenCipherObserver(Console& console) : console_(console) {}
  void phase(CipherPhase phase, std::int64_t number) override;

 private:
  Console& console_;
};

// Moves the cursor to (row, column) and prints the text there.
void ShowTextAt(Console& console, int row, int column, std::string_view text,
                Ending ending = Ending::LineEnd);

// Clears the screen, lists the drive for information and asks for a file name on it with
// `prompt`; the drive text followed by the answer.
std::string AskFileNameOnDrive(Console& console, Drives& drives, std::string_view driveText,
                               std::string_view prompt);

// Rings the console bell and prints, from the cursor and each with a line end, an empty line, the
// lines, an empty line and `keyPrompt`, then waits for any key.
void ShowFileRefusal(Console& console, std::initializer_list<std::string_view> lines,
                     std::string_view keyPrompt);

// Whole seconds from `start` to `end`, both seconds since midnight, rounded down. A run that
// passes midnight finds the clock started again from 0 and counts the day's seconds on from it.
std::int64_t ElapsedWholeSeconds(double start, double end);

// "That Only Took " minutes " Min. And " seconds " Seconds" at row 10, "{Press Any Key To Return}"
// at row 15, and a key wait.
void ShowElapsedTime(Console& console, double start, double end);

}  // namespace morv

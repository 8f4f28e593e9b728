/*
 * Plays the phase lists on the console and supplies the prompts, refusals and closing time display
 * around a cipher run. The observer keeps nothing but its console reference, so each phase is
 * drawn from its list and number alone. The helpers print from wherever the cursor stands unless
 * they clear or move first, which makes the order of console calls part of the layout.
 */
#include "cipher/cipher_screens_dialogue.h"

#include <cmath>

#include "console/console.h"

namespace morv {

namespace {
constexpr double kSecondsPerDay = 86400;
}

void ScreenCipherObserver::phase(CipherPhase phase, std::int64_t number) {
  for (const ConsoleAction& action : consoleActionsFor(phase)) {
    // Worked out for every action, but only the two printing kinds use it.
    const Ending ending = action.lineEnd ? Ending::LineEnd : Ending::None;
    switch (action.kind) {
      case ConsoleAction::Kind::ClearScreen: console_.ClearScreen(); break;
      case ConsoleAction::Kind::ClearRow:
        console_.ClearField(action.row, action.column, kStatusClearWidth);
        break;
      case ConsoleAction::Kind::MoveCursor: console_.MoveCursor(action.row, action.column); break;
      case ConsoleAction::Kind::PrintText: console_.PrintText(action.text, ending); break;
      case ConsoleAction::Kind::PrintNumber:
        console_.PrintNumber(static_cast<double>(number), ending);
        break;
      case ConsoleAction::Kind::Beep: console_.Beep(action.frequencyHz, kPhaseToneTicks); break;
    }
  }
}

void ShowTextAt(Console& console, int row, int column, std::string_view text, Ending ending) {
  console.MoveCursor(row, column);
  console.PrintText(text, ending);
}

// The answer is joined on unchecked: "B:" and "DATA.TXT" give "B:DATA.TXT", and an empty answer
// leaves "B:" alone.
std::string AskFileNameOnDrive(Console& console, Drives& drives, std::string_view driveText,
                               std::string_view prompt) {
  console.ClearScreen();
  console.ShowDirectoryListing(drives, driveText);
  console.PrintText("");
  console.PrintText("{Above Is For Your Information Only}");
  console.PrintText("");
  return std::string(driveText) + console.AskText(prompt);
}

// Neither clears the screen nor places the cursor, so the caller does both beforehand and tidies
// up after the key.
void ShowFileRefusal(Console& console, std::initializer_list<std::string_view> lines,
                     std::string_view keyPrompt) {
  console.Bell();
  console.PrintText("");
  for (std::string_view line : lines) console.PrintText(line);
  console.PrintText("");
  console.PrintText(keyPrompt);
  console.WaitKey();
}

std::int64_t ElapsedWholeSeconds(double start, double end) {
  double elapsed = end - start;
  // A start of 86390 and an end of 20.5 give -86369.5, which becomes 30.5 and then 30. One day at
  // most is added.
  if (elapsed < 0) elapsed = elapsed + kSecondsPerDay;
  return static_cast<std::int64_t>(std::floor(elapsed));
}

// Minutes are not split into hours: 3725 seconds show as 62 minutes and 5 seconds.
void ShowElapsedTime(Console& console, double start, double end) {
  const std::int64_t seconds = ElapsedWholeSeconds(start, end);
  console.ClearScreen();
  console.MoveCursor(10, 10);
  console.PrintText("That Only Took ", Ending::None);
  console.PrintNumber(static_cast<double>(seconds / 60), Ending::None);
  console.PrintText(" Min. And ", Ending::None);
  console.PrintNumber(static_cast<double>(seconds % 60), Ending::None);
  console.PrintText(" Seconds");
  console.MoveCursor(15, 10);
  console.PrintText("{Press Any Key To Return}");
  console.WaitKey();
}

}  // namespace morv

/*
 * Runs the interactive session: a colour question and a welcome screen, then a loop that draws the
 * menu, waits for a choice and carries it out until the exit is confirmed. The choice passes from
 * drawMenu to the loop as the console's last key, not as a return value. keysReady_ decides which
 * of two menus is drawn, and accepted_ holds the keys, generator and table that the commands work
 * on. A Failure or other standard exception from these steps ends the session through
 * endAfterFailure, with no way back to the menu.
 */
#include "shell/program.h"

#include <exception>
#include <string_view>

#include "common/failure.h"
#include "console/console.h"
#include "generator/warm_up.h"
#include "shell/command_table.h"

namespace morv {

namespace {

constexpr int kInitialForeground = 7;
constexpr int kInitialBackground = 0;

// The maker's notice of the welcome screen: one line of 69 characters.
constexpr std::string_view kMakersNotice =
    "   Morvathelin Is Offered As It Is, With No Warranty Of Any Kind.    ";
static_assert(kMakersNotice.size() == 69);

}  // namespace

Program::Program(Console& console, Drives& drives, Clock& clock, RandomSource& random)
    : console_(console), drives_(drives), clock_(clock), random_(random) {}

RunOutcome Program::RunProgram() {
  try {
    // The answer settles colours_, which showWelcomeScreen then puts on the console, so this comes
    // first; the menu sets no colours of its own and goes on with those.
    askForColourDisplay();
    showWelcomeScreen();
    for (;;) {
      drawMenu();
      // A copy: the command's own key reads replace the console's last key.
      const std::string menuChoice = console_.keyText();
      if (!runChoice(menuChoice)) break;
    }
    showExitScreen();
    return {};
  } catch (const Failure& failure) {
    return endAfterFailure(failure.what());
  } catch (const std::exception& unexpected) {
    // Anything else that stops a command (memory running out, the host refusing a resource) is a
    // failure no dialogue handles as well.
    return endAfterFailure(unexpected.what());
  }
}

void Program::askForColourDisplay() {
  console_.SetColours(kInitialForeground, kInitialBackground);
  console_.ClearScreen();
  console_.MoveCursor(10, 20);
  console_.PrintText("Do You Have A Color Monitor [ Y / N ] ?");
  console_.MoveCursor(25, 1);
  console_.PrintText("{Press Y Or N}", Ending::None);
  // Any answer but Y leaves the scheme at its defaults. HighlightForeground keeps its default in
  // both cases.
  if (console_.AskChoice({"Y", "N"}) == "Y") {
    colours_.NormalForeground = 14;
    colours_.Background = 1;
    colours_.BrightForeground = 15;
  }
}

void Program::showWelcomeScreen() {
  Console& c = console_;
  c.SetColours(colours_.NormalForeground, colours_.Background);
  c.ClearScreen();
  c.PrintText("");
  c.PrintText("                   Welcome To The - Morvathelin - Program ");
  c.PrintText("                             Version 2.5 ");
  c.PrintText("   ( Utilizing The Alternate Math Library, No 80X87 Used Even If Present )");
  c.PrintText("");
  c.PrintText("   This Program Is Used To Encrypt And Decrypt Files For Either Storage Or");
  c.PrintText("   Transmission. The Encrypted Files Are In Either Standard Alphabetic, Or");
  c.PrintText("   Binary Format, And May Be Transmitted By Disk, Tape, Print, Modem,");
  c.PrintText("   Radio, & Etc. Subject, Of Course, To Any Applicable Lawful Regulation.");
  c.PrintText("");
  // The row is printed in three pieces, as the asterisks at its two ends take another colour than
  // the text between them; Ending::None keeps the pieces on one row.
  c.SetColours(colours_.HighlightForeground, colours_.Background);
  c.PrintText("   *", Ending::None);
  c.SetColours(colours_.NormalForeground, colours_.Background);
  c.PrintText(" This Program Must Not Be Used In Violation Of Any Lawful Regulations ",
              Ending::None);
  c.SetColours(colours_.HighlightForeground, colours_.Background);
  c.PrintText("*");
  c.SetColours(colours_.NormalForeground, colours_.Background);
  c.PrintText("");
  c.PrintText("   This Program Incorporates The Chaotic Pseudorandom Generator Of");
  c.PrintText("   Carroll, Verhagen, And Wong. (Cryptologia XVI #1 1992)");
  c.PrintText("");
  c.PrintText("    ");
  c.PrintText("    ");
  c.PrintText("   ");
  c.PrintText("");
  c.PrintText("           See The Documentation File For More Information");
  // The notice does not fit in the 31 columns left at column 50, so it starts on row 23.
  c.MoveCursor(22, 50);
  c.PrintText(kMakersNotice);
  c.MoveCursor(25, 1);
  c.PrintText(" {Press Any Key When Ready}", Ending::None);
  c.WaitKey();
}

// Draws the menu and returns only once the last key read is a valid choice, which RunProgram
// relies on when it takes keyText. Before a key set is accepted, the choices are just 1 and 7 and
// the command rows are left out.
void Program::drawMenu() {
  Console& c = console_;
  c.ClearScreen();
  c.PrintText("");
  c.PrintText("    Please Select: ");
  c.PrintText("");
  c.PrintText("    Initialize  - Enter Keys     -----------------       1");
  if (keysReady_) {
    for (const MenuCommand& command : menuCommands()) {
      c.PrintText("");
      c.PrintText(command.menuRow);
    }
    c.PrintText("");
  }
  c.PrintText("    Exit To System     ---------------------------       7");
  c.PrintText("");
  c.MoveCursor(25, 1);
  if (keysReady_) {
    c.PrintText(fullMenuReminder(), Ending::None);
    // A key that is no choice is ignored: the menu waits on as it is.
    while (!isFullMenuChoice(c.WaitKey())) continue;
  } else {
    c.PrintText(firstMenuReminder(), Ending::None);
    c.AskChoice({kKeyEntryKey, kExitKey});
  }
}

// Returns false only for a confirmed exit, which ends the loop in RunProgram. After a declined
// exit it returns true, and drawMenu clears the question away by drawing the menu anew.
bool Program::runChoice(const std::string& choice) {
  if (choice == kExitKey) return !exitConfirmed();
  if (choice == kKeyEntryKey) {
    // Key entry is given this object too, so that it can reach AcceptKeySet.
    EnterKeySet(console_, drives_, accepted_.keys, *this);
    // This runs whenever key entry returns, not just after an acceptance.
    accepted_.generator.resetFromKeys(accepted_.keys);
    return true;
  }
  // The full menu takes only 1 to 7, and each of 2 to 6 is a command of the table.
  const MenuCommand* command = findMenuCommand(choice);
  if (command == nullptr) return true;
  // Every command starts from the same generator state under one key set.
  accepted_.warmUp();
  // The context holds references, so what a command does to the generator or the table stays in
  // accepted_ after it returns; the keys and colours are const to it.
  CommandContext context{console_,        drives_,        clock_,
                         random_,         accepted_.keys, accepted_.generator,
                         accepted_.table, colours_};
  command->run(context);
  return true;
}

// Puts the entered keys in force. keysReady_ is not set back to false in these methods, so once a
// set has been accepted the full menu stays, also when key entry is chosen again.
void Program::AcceptKeySet() {
  keysReady_ = true;
  accepted_.accept();
  console_.ClearScreen();
}

// Asks on top of the menu without clearing it; the reminder on row 25 takes the place of the
// menu's. AskChoice reads a new key here, so the console's last key is no longer the menu choice
// afterwards.
bool Program::exitConfirmed() {
  console_.MoveCursor(20, 5);
  console_.PrintText("Are You Sure That You Want To Leave - Morvathelin -  [ Y / N ] ?",
                     Ending::None);
  console_.MoveCursor(25, 1);
  console_.PrintText("{Press Y Or N}              ", Ending::None);
  return console_.AskChoice({"Y", "N"}) == "Y";
}

// Waits for no key: this is left as the console's last screen, which RunInteractive prints again
// once the terminal is closed.
void Program::showExitScreen() {
  Console& c = console_;
  c.ClearScreen();
  c.PrintText("");
  c.PrintText("     Thanks For Using Morvathelin - Hope It Was Useful");
  c.PrintText("");
  c.PrintText("     The Morvathelin Developers");
  c.PrintText("");
  c.PrintText("     Questions And Reports Are Welcome Through The Project's Issue Tracker,");
  c.PrintText("     Where Each Release Is Announced Together With Its Notes,");
  c.PrintText("     Its Known Problems And The Changes Since The Release Before,");
  c.PrintText("     And Where Earlier Releases Remain Available.");
  c.PrintText("");
  c.PrintText("     Comments, Suggestions, And (Even) Complaints Are Encouraged. ");
  c.PrintText("");
  c.PrintText("               {Freewill Gifts Are Greatly Appreciated}");
  c.PrintText("");
  c.PrintText("     The Source Listing Of This Program Comes With It: See The README");
  c.PrintText("     File In Its Source Folder For How To Build And Test It.");
}

// Gives status 1 either way; the console's error guard decides whether a notice is shown and a key
// awaited first. The notice does not name the failure: its text goes into the report, which
// RunInteractive writes to standard error after closing the terminal. RunProgram calls this from
// its handlers, so an exception thrown here is not caught there again but leaves RunProgram.
RunOutcome Program::endAfterFailure(const std::string& what) {
  if (console_.errorGuard() != ErrorGuard::GeneralErrorScreen) {
    return {1, "morvathelin: the program stopped after a failure: " + what};
  }
  // Without clearing the screen and in the current colours, so what led to the failure stays in
  // sight above the notice.
  Console& c = console_;
  c.PrintText("An Error Has Occured. If You Are Unable To Determine What The Source");
  c.PrintText("Of The Error Was, Please Send Us An E-Mail Message Completely Describing");
  c.PrintText("What You Were Doing, The Location Of Files, And Any Other Information You ");
  c.PrintText("Can Think Of. We Will Do Our Best To Help You. ");
  c.PrintText("");
  c.PrintText("Press Any Key To End.");
  c.WaitKey();
  return {1, "morvathelin: the program ended after a failure: " + what};
}

}  // namespace morv

#include "keys/key_entry_dialogue.h"

#include <array>
#include <string_view>

#include "common/ascii.h"
#include "console/console.h"
#include "files/drives.h"
#include "keys/key_file.h"

namespace morv {

namespace {

struct KeyRow {
  std::string_view label;
  double KeySet::*field;
};

constexpr std::array<KeyRow, 9> kTypedKeys = {{
    {"     Key   M     = ", &KeySet::M},
    {"     Key   O     = ", &KeySet::O},
    {"     Key   R     = ", &KeySet::R},
    {"     Key   B     = ", &KeySet::B},
    {"     Key   D     = ", &KeySet::D},
    {"     Key   X     = ", &KeySet::X},
    {"     Key   Y     = ", &KeySet::Y},
    {"     Key   Z     = ", &KeySet::Z},
    {"     Begin       = ", &KeySet::Begin},
}};

// The confirmation screens of the keyboard and key file paths differ only in the width of their
// labels: "     Key     M" followed by `gap` blanks and "= ".
struct ConfirmationRow {
  std::string_view name;
  double KeySet::*field;
};

constexpr std::array<ConfirmationRow, 10> kConfirmedNumbers = {{
    {"     Key     M", &KeySet::M},
    {"     Key     O", &KeySet::O},
    {"     Key     R", &KeySet::R},
    {"     Key     B", &KeySet::B},
    {"     Key     D", &KeySet::D},
    {"     Key     X", &KeySet::X},
    {"     Key     Y", &KeySet::Y},
    {"     Key     Z", &KeySet::Z},
    {"     Begin Key", &KeySet::Begin},
    {"     Block Size", &KeySet::BlockSize},
}};

// Shown under the file name when the drive cannot make the key file readable by its owner only
// (a FAT volume): the file is saved all the same.
constexpr std::string_view kNotPrivateNotice =
    "   The File System Could Not Make This File Private: Others May Read It";

constexpr double kBlockSizeToneHz = 100;
constexpr double kShortTone = 0.1;

std::string confirmationLabel(std::string_view name, std::size_t equalsColumn) {
  std::string label(name);
  label.append(equalsColumn - 1 - label.size(), ' ');
  return label + "= ";
}

// The rows of keys on a confirmation screen; `equalsColumn` is where the "=" stands.
void printKeyRows(Console& c, const KeySet& keys, std::size_t equalsColumn) {
  for (const ConfirmationRow& row : kConfirmedNumbers) {
    c.PrintText(confirmationLabel(row.name, equalsColumn), Ending::None);
    c.PrintNumber(keys.*row.field);
  }
  c.PrintText(confirmationLabel("     Printable", equalsColumn) + " ", Ending::None);
  c.PrintText(keys.Printable);
  c.PrintText(confirmationLabel("     Bits 7 / 8", equalsColumn) + " ", Ending::None);
  c.PrintText(keys.Bits);
}

bool chooseKeyFile(Console& c) {
  c.ClearScreen();
  c.MoveCursor(5, 1);
  c.PrintText("   Do You Want To Use A File, Or Keyboard Input For Initialization [ F / K ] ?");
  return c.AskChoice({"F", "K"}) == "F";
}

void typeKeys(Console& c, KeySet& keys) {
  c.ClearScreen();
  c.MoveCursor(5, 5);
  c.PrintText("     Enter The Set Of Encryption / Decryption Keys");
  c.PrintText("");
  c.PrintText("     M - Large, Odd, Prime(?), O & R - Small Integers, B - Small Real");
  c.PrintText("     D - Small Fractional, X - Large Integer >> Y > Z, Begin - Integer,");
  c.PrintText("     Block Size - Integer > 15 And < 1001  (All Keys To Be Positive)");
  c.PrintText("");
  for (const KeyRow& row : kTypedKeys) keys.*row.field = c.AskNumber(row.label);
  // A Begin below 1 is raised silently; the typed value stays on the screen.
  if (keys.Begin < 1) keys.Begin = 1;
  for (;;) {
    c.ClearField(20, 1, 60);  // leaves the cursor at row 20, column 1 for the prompt
    keys.BlockSize = c.AskNumber("     Block Size  = ");
    if (keys.BlockSize < 16 || keys.BlockSize > 1000) c.Beep(kBlockSizeToneHz, kShortTone);
    if (keys.BlockSize > 15 && keys.BlockSize < 1001) break;
  }
}

void askFileChoices(Console& c, KeySet& keys) {
  c.PrintText("");
  c.PrintText("   Do You Want The Encrypted File To Be Printable [ Y / N ] ?");
  keys.Printable = c.AskChoice({"Y", "N"});
  c.PrintText("");
  c.PrintText("   Is The File To Be Encrypted 7, Or 8, Bit [ 7 / 8 ] ?");
  c.PrintText("");
  c.PrintText("   (If The File Is Standard 7 Bit ASCII Text, Then Using 7 Bits Is ");
  c.PrintText("   Somewhat More Secure, As It Suppresses The Repetitive Highbit Zero, ");
  c.PrintText("   However, 8 Bit May Also Be Used.  ");
  c.PrintText("   - Binary ( Non Text ) - Files --> Must <-- Use 8 Bit.)");
  keys.Bits = c.AskChoice({"7", "8"});
}

bool confirmTypedKeys(Console& c, const KeySet& keys) {
  c.ClearScreen();
  c.PrintText("");
  c.PrintText("     These Are The Keys That Will Be Used ");
  c.PrintText("");
  printKeyRows(c, keys, 24);
  c.PrintText("");
  c.PrintText("Are You Absolutely Sure These Are The Keys You Want To Use [ Y / N ] ?");
  return c.AskChoice({"Y", "N"}) == "Y";
}

bool offerSave(Console& c) {
  c.PrintText("");
  c.PrintText("   Do You Want To Save This Information In A File [ Y / N ] ?");
  c.PrintText("   ( For The Best Security We Advise Against This, But.... )");
  return c.AskChoice({"Y", "N"}) == "Y";
}

bool confirmLoadedKeys(Console& c, const KeyFileContents& loaded) {
  c.ClearScreen();
  c.PrintText("");
  c.PrintText("     These Are The Keys That Will Be Used ");
  c.PrintText("");
  c.PrintText(loaded.comment);
  c.PrintText("");
  printKeyRows(c, loaded.keys, 19);
  c.PrintText("");
  c.PrintText("");
  c.PrintText("     Are You Absolutely Sure These Are The Keys You Want To Use ?");
  c.PrintText("");
  c.ClearField(25, 1, 50);
  c.PrintText("{Press Y Or N Then <Cr>}", Ending::None);
  c.MoveCursor(21, 30);
  return asciiUpperCase(c.AskText("           [ Y / N ]   ")) == "Y";
}

}  // namespace

void EnterKeySet(Console& console, Drives& drives, KeySet& keys, KeyAcceptor& acceptor) {
  for (;;) {
    if (chooseKeyFile(console)) {
      if (LoadKeySetFromFile(console, drives, keys, acceptor)) return;
      continue;
    }
    typeKeys(console, keys);
    askFileChoices(console, keys);
    if (!confirmTypedKeys(console, keys)) continue;
    if (offerSave(console)) SaveKeySetToFile(console, drives, keys);
    acceptor.AcceptKeySet();
    return;
  }
}

void SaveKeySetToFile(Console& console, Drives& drives, const KeySet& keys) {
  console.PrintText("");
  const std::string name = console.AskText("   What File Name Would You Like [ D:Filenam.Ext ] ");
  // The file holds the keys in clear text, as its format requires: only its owner may read it.
  const auto file = drives.createFile(name, FileAccess::OwnerOnly);
  if (file->privacyRefused()) console.PrintText(kNotPrivateNotice);
  console.PrintText("You May Now Enter A One Line Comment If You Wish");
  const std::string comment = console.AskLine("");
  file->write(formatKeyFile(comment, keys));
  file->close();
}

bool LoadKeySetFromFile(Console& console, Drives& drives, KeySet& keys, KeyAcceptor& acceptor) {
  Console& c = console;
  c.PrintText("");
  c.PrintText("   What Drive Is The File Located On [ A...F ] ?");
  const std::string drive = c.AskChoiceBetween("@", "G") + ":";
  c.ClearScreen();
  c.ShowDirectoryListing(drives, drive);
  c.PrintText("");
  const std::string name = c.AskText("    What File Would You Like To Use [ Filenam.Ext ] ");
  // The whole file is read before any key changes; a file that ends early ends the program, so
  // no half-loaded key set can be seen.
  const KeyFileContents loaded = parseKeyFile(drives.readFile(drive + name, kKeyFileReadBytes));
  keys = loaded.keys;
  if (!confirmLoadedKeys(c, loaded)) return false;
  acceptor.AcceptKeySet();
  return true;
}

}  // namespace morv

/*
 * Ties each menu key to its row text and to a small adapter that picks from the CommandContext
 * what its dialogue needs. The shell draws the rows from menuCommands(), filters key presses with
 * isFullMenuChoice() and gets the function to run from findMenuCommand(), so the three agree
 * through one constant table.
 */
#include "shell/command_table.h"

#include <algorithm>
#include <array>

#include "cipher/decrypt_command.h"
#include "cipher/encrypt_command.h"
#include "console/console.h"
#include "generator/distribution_view_dialogue.h"
#include "generator/negative_check_dialogue.h"
#include "generator/number_stream_dialogue.h"
#include "shell/program.h"

namespace morv {

namespace {

CipherTools cipherToolsOf(CommandContext& context) {
  return {context.keys, context.generator, context.table};
}

void encryptFile(CommandContext& context) {
  RunEncryptCommand(context.console, context.drives, context.clock, context.random,
                    cipherToolsOf(context));
}

void decryptFile(CommandContext& context) {
  RunDecryptCommand(context.console, context.drives, context.clock, cipherToolsOf(context));
}

// Hands over three of the scheme's four colours; the highlight colour is not passed.
void viewDistribution(CommandContext& context) {
  const ColourScheme& scheme = context.colours;
  RunDistributionView(context.console, context.generator, context.keys,
                      {scheme.NormalForeground, scheme.BrightForeground, scheme.Background});
}

void outputNumberStream(CommandContext& context) {
  RunNumberStreamOutput(context.console, context.drives, context.clock, context.keys,
                        context.generator);
}

void checkNegativeStream(CommandContext& context) {
  RunNegativeStreamCheck(context.console, context.generator);
}

// The digit at the end of a row is plain text, not derived from the key, so the two must be
// changed together. A new entry also needs the array size raised and a key other than "1" and "7",
// which the shell tests first.
constexpr std::array<MenuCommand, 5> kCommands = {{
    {"2", "    Encrypt A File     ---------------------------       2", encryptFile},
    {"3", "    Decrypt A File     ---------------------------       3", decryptFile},
    {"4", "    View An Encryption Number Distribution  {Ega/Vga}    4", viewDistribution},
    {"5", "    Output An Encryption Number Stream     -------       5", outputNumberStream},
    {"6", "    Check An Input Key Set For Negative Stream Errors    6", checkNegativeStream},
}};

}  // namespace

std::span<const MenuCommand> menuCommands() { return kCommands; }

const MenuCommand* findMenuCommand(std::string_view key) {
  const auto found = std::find_if(kCommands.begin(), kCommands.end(),
                                  [key](const MenuCommand& command) { return command.key == key; });
  // The pointer leads into the constant table, so it stays valid for the whole run.
  return found == kCommands.end() ? nullptr : &*found;
}

std::string firstMenuReminder() {
  return "{Press " + std::string(kKeyEntryKey) + " Or " + std::string(kExitKey) + "}";
}

// The dots claim an unbroken run of keys; the table is not consulted.
std::string fullMenuReminder() {
  return "{Press " + std::string(kKeyEntryKey) + ",..." + std::string(kExitKey) + "}";
}

bool isFullMenuChoice(std::string_view key) {
  return key == kKeyEntryKey || key == kExitKey || findMenuCommand(key) != nullptr;
}

}  // namespace morv

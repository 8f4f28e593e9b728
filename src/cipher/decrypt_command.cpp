#include "cipher/decrypt_command.h"

#include <memory>
#include <string>

#include "cipher/block_engine.h"
#include "cipher/cipher_screens_dialogue.h"
#include "cipher/encrypted_file.h"
#include "common/failure.h"
#include "common/secret_text.h"
#include "console/console.h"
#include "files/drives.h"
#include "files/posix_file.h"
#include "host/clock.h"

namespace morv {

namespace {

constexpr std::string_view kReturnPrompt = " Press Any Key To Return.";

std::string askDriveText(Console& console, std::string_view question) {
  console.ClearScreen();
  ShowTextAt(console, 5, 5, question);
  console.PrintText("");
  ShowTextAt(console, 25, 1, "{Press A, B, C,....}", Ending::None);
  return console.WaitKey() + ":";
}

// A refusal on a screen of its own; the command then returns to the menu.
void showRefusal(Console& console, std::initializer_list<std::string_view> lines) {
  console.ClearScreen();
  console.MoveCursor(4, 1);
  ShowFileRefusal(console, lines, kReturnPrompt);
  console.ClearScreen();
}

// The whole encrypted file, or nothing after a refusal. A name that names no file is refused
// rather than created empty.
std::optional<SecretText> readEncryptedFile(Console& console, Drives& drives,
                                            const std::string& path) {
  SecretText file;
  try {
    file = drives.readFile(path, kEncryptedFileMaxBytes + 1);
  } catch (const Failure& failure) {
    if (failure.kind() != FailureKind::FileNotFound) throw;
    showRefusal(console, {"   The File That You Have Selected Does Not Exist."});
    return std::nullopt;
  }
  if (encryptedFileSizeProblem(file.size())) {
    showRefusal(console, {"   The File That You Have Selected Is Too Large. This Program",
                          "   Will Only Handle An Encrypted File Of 32,767 Bytes Maximum."});
    return std::nullopt;
  }
  return file;
}

// The warning for a file without a valid header; true when the user wants it processed anyway.
bool processAnyway(Console& console) {
  console.ClearScreen();
  console.Beep(50, 20);
  ShowTextAt(console, 1, 1, "This File Is Probably Not A Virgin Morvathelin File");
  ShowTextAt(console, 15, 10, "Do You Want To Process It Any Way [ Y / N ] ?");
  ShowTextAt(console, 25, 1, "{Press Y Or N }         ", Ending::None);
  return console.AskChoice({"Y", "N"}) == "Y";
}

}  // namespace

void RunDecryptCommand(Console& console, Drives& drives, Clock& clock, const CipherTools& tools) {
  if (cipherBlockSizeProblem(tools.keys)) {
    showRefusal(console, {"   The Block Size Of This Key Set Is Not A Whole Number From 1 To 1023,",
                          "   So No File Can Be Decrypted With It."});
    return;
  }
  const std::string inputPath = AskFileNameOnDrive(
      console, drives, askDriveText(console, "On What Drive Is The File You Wish To Decrypt ?"),
      "    What File To Decrypt [file.Nam]       ");
  const std::string outputPath = AskFileNameOnDrive(
      console, drives,
      askDriveText(console, "What Drive Do You Wish To Send The Decrypted File To ?"),
      "    What File To Store Decrypted Data In [file.Nam] ");

  const double start = clock.secondsSinceMidnight();
  const std::optional<SecretText> file = readEncryptedFile(console, drives, inputPath);
  if (!file) return;
  // Nothing reaches the named output before it is closed, so an output named like the input
  // cannot spoil the read, and a longer old file keeps no stale bytes after the new ones.
  const std::unique_ptr<OutputFile> output = drives.createFile(outputPath, FileAccess::Shared);
  console.ClearScreen();
  console.MoveCursor(5, 5);
  console.PrintText("Block File Input Of  ", Ending::None);
  console.PrintNumber(static_cast<double>(file->size()), Ending::None);
  console.PrintText(" Bytes");

  const HeaderCheck header = checkHeader(*file);
  if (!header.valid() && !processAnyway(console)) {
    console.ClearScreen();
    return;
  }
  const std::int64_t startPosition = scanStart(header, tools.keys);
  if (decryptProblem(*file, startPosition, tools.keys)) {
    showRefusal(console, {"   The File That You Have Selected Holds Values Above 127, Which",
                          "   No File Encrypted With These 7 Bit Keys Can Hold."});
    return;
  }
  ScreenCipherObserver observer(console);
  decryptFile(*file, startPosition, tools, *output, observer);
  output->close();
  ShowElapsedTime(console, start, clock.secondsSinceMidnight());
}

}  // namespace morv

/*
 * Takes the user from the choice of files to a finished encrypted file. The keys are tested first;
 * then the questions, the confirmation and the read repeat until a usable plaintext is in memory.
 * Only after that is the output created, the message asked for and the header written, followed by
 * the optional padding and the blocks. A refused file comes back as an empty optional, which sends
 * the loop round again.
 */
#include "cipher/encrypt_command.h"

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
#include "host/random_source.h"

namespace morv {

namespace {

constexpr std::string_view kContinuePrompt = " Press Any Key To Continue.";

struct EncryptAnswers {
  std::string plaintextPath;
  bool pad = false;
  std::string outputPath;
};

// Steps 1 to 5 of the dialogue: the source drive (letters only), its file, the pad answer, the
// destination drive (any key) and its file.
EncryptAnswers askFiles(Console& console, Drives& drives) {
  EncryptAnswers answers;
  console.ClearScreen();
  ShowTextAt(console, 5, 5, "On What Drive Is The File You Wish To Encrypt ?");
  console.PrintText("");
  console.ClearField(25, 1, 50);
  ShowTextAt(console, 25, 1, "{Press A, B, C,...Z}", Ending::None);
  // In ASCII '@' stands just before 'A' and '[' just after 'Z', so the two bounds enclose the
  // capital letters.
  const std::string sourceDrive = console.AskChoiceBetween("@", "[") + ":";
  answers.plaintextPath = AskFileNameOnDrive(console, drives, sourceDrive,
                                             "    What File To Encrypt [file.Nam]       ");

  console.ClearScreen();
  ShowTextAt(console, 5, 1, "    Do You Wish To Pad The File [ Y / N ] ?");
  ShowTextAt(console, 25, 1, "{Press Y Or N}          ", Ending::None);
  answers.pad = console.AskChoice({"Y", "N"}) == "Y";

  console.ClearScreen();
  ShowTextAt(console, 5, 1, "    What Drive Do You Wish To Send The Encrypted File To ?");
  ShowTextAt(console, 25, 1, "{Press A, B, C,....}", Ending::None);
  const std::string outputDrive = console.WaitKey() + ":";
  answers.outputPath = AskFileNameOnDrive(console, drives, outputDrive,
                                          "    What File To Store Encrypted Data In [file.Nam] ");
  return answers;
}

// Shows both paths while nothing has been read or created yet; an N makes the caller ask for all
// the answers again.
bool confirmed(Console& console, const EncryptAnswers& answers) {
  console.ClearScreen();
  console.MoveCursor(5, 1);
  console.PrintText("    Will Input And Convert The File. [ ", Ending::None);
  console.PrintText(answers.plaintextPath, Ending::None);
  console.PrintText(" ]");
  console.PrintText("");
  console.PrintText("             And Store The Output As [ ", Ending::None);
  console.PrintText(answers.outputPath, Ending::None);
  console.PrintText(" ]");
  ShowTextAt(console, 15, 1, "         Press [ Y ] To Confirm, [ N ] To Enter New File Names.");
  return console.AskChoice({"Y", "N"}) == "Y";
}

// The plaintext, or nothing after a refusal shown under the confirmation. The file is read
// whole before the output is opened, so encrypting a file onto itself reads it first. A name
// that names no file is refused: encrypting an empty text in its place would look like success.
std::optional<SecretText> readPlaintext(Console& console, Drives& drives, const std::string& path,
                                        const KeySet& keys) {
  SecretText plaintext;
  try {
    // The limit is one byte above the largest plaintext, so that a file that is too long can fail
    // the size test below instead of passing as one cut to the maximum.
    plaintext = drives.readFile(path, kPlaintextMaxBytes + 1);
  } catch (const Failure& failure) {
    // Only a missing file is answered with a notice and new questions; other failures leave the
    // command.
    if (failure.kind() != FailureKind::FileNotFound) throw;
    ShowFileRefusal(console, {"   The File That You Have Selected Does Not Exist."},
                    kContinuePrompt);
    return std::nullopt;
  }
  if (plaintext.size() > kPlaintextMaxBytes) {
    ShowFileRefusal(console,
                    {"   The File That You Have Selected Is Too Large. This Program",
                     "   Will Only Handle A Plaintext File Of 10,000 Bytes Maximum."},
                    kContinuePrompt);
    return std::nullopt;
  }
  if (encryptProblem(plaintext, keys)) {
    ShowFileRefusal(console,
                    {"   The File That You Have Selected Holds Bytes Of 128 Or More, Which",
                     "   7 Bit Keys Cannot Encrypt. Binary Files Must Use 8 Bit Keys."},
                    kContinuePrompt);
    return std::nullopt;
  }
  return plaintext;
}

std::string askMessage(Console& console) {
  console.ClearScreen();
  ShowTextAt(console, 5, 5, "If You Wish, You May Now Enter A One Line Message Of 78 Characters ");
  console.PrintText("     Which Will Appear, Unencrypted, At The Top Of The Encrypted File.");
  console.PrintText("");
  std::string message = console.AskLine("");
  // A longer line is cut to the limit, not asked for again.
  if (message.size() > kMessageMaxLength) message.resize(kMessageMaxLength);
  return message;
}

}  // namespace

void RunEncryptCommand(Console& console, Drives& drives, Clock& clock, RandomSource& random,
                       const CipherTools& tools) {
  // Tested before the first question because no choice of file could help: this refusal returns,
  // whereas those for a file ask again.
  if (cipherBlockSizeProblem(tools.keys)) {
    console.ClearScreen();
    console.MoveCursor(4, 1);
    ShowFileRefusal(console,
                    {"   The Block Size Of This Key Set Is Not A Whole Number From 1 To 1023,",
                     "   So No File Can Be Encrypted With It."},
                    " Press Any Key To Return.");
    console.ClearScreen();
    return;
  }
  EncryptAnswers answers;
  SecretText plaintext;
  for (;;) {
    answers = askFiles(console, drives);
    if (!confirmed(console, answers)) {
      console.Beep(200, kPhaseToneTicks);
      continue;
    }
    // The test is for a result, not for its content: an empty file gives an empty text and still
    // ends the loop.
    if (auto read = readPlaintext(console, drives, answers.plaintextPath, tools.keys)) {
      plaintext = std::move(*read);
      break;
    }
  }
  // Created before the message is asked for, so a failure here comes before the user has typed
  // one.
  const std::unique_ptr<OutputFile> output =
      drives.createFile(answers.outputPath, FileAccess::Shared);
  const std::string message = askMessage(console);

  // The clock starts after the last answer, so typing time is not counted.
  const double start = clock.secondsSinceMidnight();
  EncryptedFileWriter writer(*output, tools.keys);
  writer.writeHeader(message);
  console.Beep(1000, kPhaseToneTicks);
  // Padding and encryption draw from this one source in turn, the padding first.
  const RandomDraw draw = [&random] { return random.next(); };
  if (answers.pad) plaintext = withPadText(plaintext, draw);
  ScreenCipherObserver observer(console);
  encryptText(plaintext, tools, writer, observer, draw);
  // Nothing reaches the named file before this close, so a failure thrown while enciphering does
  // not leave it half written. The end time is taken afterwards and includes the storing.
  output->close();
  ShowElapsedTime(console, start, clock.secondsSinceMidnight());
}

}  // namespace morv

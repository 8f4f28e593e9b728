#include "cipher/encrypt_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cipher/cipher_screens_dialogue.h"
#include "cipher/file_cipher.h"
#include "command_rig.h"
#include "common/failure.h"
#include "console/console.h"
#include "files/posix_file.h"
#include "support/expect_failure.h"
#include "support/faulty_drives.h"
#include "support/file_probes.h"
#include "support/screen_rows.h"
#include "support/scripted_terminal.h"

namespace morv {
namespace {

using test::CommandRig;
using test::EncryptAnswers;
using test::fullRow;
using test::namesIn;
using test::row;

constexpr const char* kDriveQuestion = "    On What Drive Is The File You Wish To Encrypt ?";
constexpr const char* kPadQuestion = "    Do You Wish To Pad The File [ Y / N ] ?";
constexpr const char* kConfirmLine =
    "         Press [ Y ] To Confirm, [ N ] To Enter New File Names.";

std::string plainText(std::size_t n) { return test::positionalText(n, 37, 11); }

const RandomDraw kHalf = [] { return 0.5; };

TEST(EncryptCommand, AsksEachQuestionOnItsOwnScreenAndWritesWhatTheCoreWrites) {
  CommandRig rig(test::cipherKeys(16, true, true));
  const std::string plain = plainText(40);
  rig.c.write("PLAIN.TXT", plain);
  rig.clock.set(12 * 3600, 75);
  std::string line = "A line in clear, longer than a file keeps: ";
  while (line.size() < 100) line += static_cast<char>('a' + line.size() % 26);
  rig.answerEncrypt({}, line);
  rig.encrypt();
  const std::string encrypted = rig.c.read("OUT.ENC");
  EXPECT_EQ(encrypted.substr(0, encrypted.find("\r\n")), line.substr(0, 78));
  EXPECT_EQ(encrypted, rig.cipher.encrypt(plain, line.substr(0, 78)));
  EXPECT_EQ(rig.script.keysLeft(), 0u);
  EXPECT_EQ(rig.script.bells(), 0);

  // Each question on its own screen, the listings over it; the names are typed after "? ".
  const auto& waits = rig.script.screensAtWait();
  EXPECT_SCREEN(waits.at(0), R"(




    On What Drive Is The File You Wish To Encrypt ?



















{Press A, B, C,...Z}
)");
  EXPECT_SCREEN(waits.at(1), R"(
C:\
PLAIN   .TXT
 123456789 Bytes free

{Above Is For Your Information Only}

    What File To Encrypt [file.Nam]       ?
)");
  EXPECT_EQ(waits.at(1).rowText(7), fullRow("    What File To Encrypt [file.Nam]       ? "));
  const Screen* pad = rig.waitScreenWith(5, kPadQuestion);
  ASSERT_NE(pad, nullptr);
  EXPECT_SCREEN(*pad, R"(




    Do You Wish To Pad The File [ Y / N ] ?



















{Press Y Or N}
)");
  const Screen* outputDrive =
      rig.waitScreenWith(5, "    What Drive Do You Wish To Send The Encrypted File To ?");
  ASSERT_NE(outputDrive, nullptr);
  EXPECT_SCREEN(*outputDrive, R"(




    What Drive Do You Wish To Send The Encrypted File To ?



















{Press A, B, C,....}
)");
  const auto outputListing = std::find_if(waits.begin(), waits.end(), [](const Screen& s) {
    return row(s, 7) == "    What File To Store Encrypted Data In [file.Nam] ?";
  });
  ASSERT_NE(outputListing, waits.end());
  EXPECT_SCREEN(*outputListing, R"(
C:\
PLAIN   .TXT
 123456789 Bytes free

{Above Is For Your Information Only}

    What File To Store Encrypted Data In [file.Nam] ?
)");
  const Screen* confirmation = rig.waitScreenWith(15, kConfirmLine);
  ASSERT_NE(confirmation, nullptr);
  EXPECT_SCREEN(*confirmation, R"(




    Will Input And Convert The File. [ C:PLAIN.TXT ]

             And Store The Output As [ C:OUT.ENC ]







         Press [ Y ] To Confirm, [ N ] To Enter New File Names.
)");
  const Screen* message = rig.waitScreenWith(
      5, "    If You Wish, You May Now Enter A One Line Message Of 78 Characters");
  ASSERT_NE(message, nullptr);
  EXPECT_SCREEN(*message, R"(




    If You Wish, You May Now Enter A One Line Message Of 78 Characters
     Which Will Appear, Unencrypted, At The Top Of The Encrypted File.
)");
  EXPECT_EQ(message->row(), 8);
  EXPECT_EQ(message->column(), 1);
  EXPECT_SCREEN(waits.back(), R"(









         That Only Took  1  Min. And  15  Seconds




         {Press Any Key To Return}
)");
}

TEST(EncryptCommand, SourceDriveTakesOnlyLettersAndTheOutputDriveAnyKey) {
  const struct {
    KeyText outputDrive;
    FailureKind failure;
    const char* confirmed;  // row 7 of the confirmation, when it can be printed
  } cases[] = {
      {"1", FailureKind::InvalidDrive, "             And Store The Output As [ 1:OUT.ENC ]"},
      {extendedKey(scan::kF1), FailureKind::BadFileName, nullptr},
  };
  for (const auto& c : cases) {
    CommandRig rig(test::cipherKeys(16, true, true));
    rig.c.write("PLAIN.TXT", plainText(20));
    rig.script.type("1/[@`{");
    rig.script.press(extendedKey(scan::kF1));
    EncryptAnswers answers;
    answers.sourceDrive = "c";
    answers.outputDrive = c.outputDrive;
    rig.chooseEncryptFiles(answers);
    rig.script.type("Y");
    // The output cannot be created on a drive that is none: a failure for the error screen.
    EXPECT_FAILURE(rig.encrypt(), c.failure, failureText(c.failure));
    EXPECT_EQ(rig.console.errorGuard(), ErrorGuard::GeneralErrorScreen);
    EXPECT_EQ(rig.script.keysLeft(), 0u);
    EXPECT_EQ(namesIn(rig.c.path()), std::set<std::string>{"PLAIN.TXT"});

    const auto& waits = rig.script.screensAtWait();
    for (std::size_t i = 1; i <= 7; ++i) {
      EXPECT_EQ(waits.at(i).toString(), waits.at(0).toString()) << "ignored key " << i;
    }
    EXPECT_EQ(row(waits.at(8), 1), "C:\\");
    const auto outputListing = std::find_if(
        waits.begin(), waits.end(), [](const Screen& s) { return row(s, 1) == "No Files Found"; });
    ASSERT_NE(outputListing, waits.end());
    EXPECT_EQ(row(*outputListing, 2), "{Above Is For Your Information Only}");
    EXPECT_EQ(row(*outputListing, 3), "");
    EXPECT_EQ(row(*outputListing, 4), "    What File To Store Encrypted Data In [file.Nam] ?");
    if (c.confirmed) {
      const Screen* confirmation = rig.waitScreenWith(15, kConfirmLine);
      ASSERT_NE(confirmation, nullptr);
      EXPECT_EQ(row(*confirmation, 7), c.confirmed);
    }
  }
}

TEST(EncryptCommand, NAtTheConfirmationBeepsAndAsksEverythingAgainWithTheGeneratorUntouched) {
  const std::string plain = plainText(50);
  CommandRig again(test::cipherKeys(16, true, true));
  again.c.write("PLAIN.TXT", plain);
  again.c.write("OTHER.TXT", plainText(30));
  again.chooseEncryptFiles({"OTHER.TXT", "FIRST.ENC", 'Y'});
  again.script.type("N");
  again.answerEncrypt({});
  again.encrypt();

  CommandRig once(test::cipherKeys(16, true, true));
  once.c.write("PLAIN.TXT", plain);
  once.answerEncrypt({});
  once.encrypt();

  EXPECT_EQ(again.c.read("OUT.ENC"), once.c.read("OUT.ENC"));
  EXPECT_EQ(again.c.read("OUT.ENC"), again.cipher.encrypt(plain));
  EXPECT_EQ(namesIn(again.c.path()), (std::set<std::string>{"OTHER.TXT", "OUT.ENC", "PLAIN.TXT"}));
  std::vector<test::RecordedTone> tones = again.script.tones();
  ASSERT_FALSE(tones.empty());
  EXPECT_EQ(tones.front(), (test::RecordedTone{200, 0.1}));
  tones.erase(tones.begin());
  EXPECT_EQ(tones, once.script.tones());
  const auto& waits = again.script.screensAtWait();
  const auto count = [&](int r, const char* text) {
    return std::count_if(waits.begin(), waits.end(),
                         [&](const Screen& s) { return row(s, r) == text; });
  };
  EXPECT_EQ(count(5, kDriveQuestion), 2);
  EXPECT_EQ(count(5, kPadQuestion), 2);
  EXPECT_EQ(count(15, kConfirmLine), 2);
}

TEST(EncryptCommand, RefusedPlaintextsRingTheBellUnderTheConfirmationAndStartOver) {
  const struct {
    const char* name;
    std::optional<std::string> bytes;  // nullopt: no such file
    bool eightBits;
    std::vector<std::string> lines;  // from row 17
  } cases[] = {
      {"BIG.TXT",
       std::string(10001, 'a'),
       true,
       {"   The File That You Have Selected Is Too Large. This Program",
        "   Will Only Handle A Plaintext File Of 10,000 Bytes Maximum."}},
      {"NONE.TXT", std::nullopt, true, {"   The File That You Have Selected Does Not Exist."}},
      {"HIGH.TXT",
       "plain\x80text",
       false,
       {"   The File That You Have Selected Holds Bytes Of 128 Or More, Which",
        "   7 Bit Keys Cannot Encrypt. Binary Files Must Use 8 Bit Keys."}},
  };
  // The largest plaintext accepted, padded: 10,000 bytes below 128 and the pad text.
  const std::string largest = plainText(kPlaintextMaxBytes);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandRig rig(test::cipherKeys(16, true, c.eightBits));
    rig.terminal.keepScreens(false);
    if (c.bytes) rig.c.write(c.name, *c.bytes);
    rig.c.write("PLAIN.TXT", largest);
    rig.chooseEncryptFiles({c.name, "OUT.ENC", 'N'});
    rig.script.type("Y");
    rig.script.type("x");  // any key after the refusal
    rig.answerEncrypt({"PLAIN.TXT", "OUT.ENC", 'Y'});
    rig.encrypt();
    EXPECT_EQ(rig.script.keysLeft(), 0u);
    EXPECT_EQ(rig.script.bells(), 1);
    ASSERT_FALSE(rig.script.tones().empty());
    EXPECT_EQ(rig.script.tones().front(), (test::RecordedTone{1000, 0.1}));  // no 200 Hz

    const auto& waits = rig.script.screensAtWait();
    const auto refusal = std::find_if(
        waits.begin(), waits.end(), [&](const Screen& s) { return row(s, 17) == c.lines.front(); });
    ASSERT_NE(refusal, waits.end());
    EXPECT_EQ(row(*refusal, 5),
              "    Will Input And Convert The File. [ C:" + std::string(c.name) + " ]");
    EXPECT_EQ(row(*refusal, 15), kConfirmLine);
    EXPECT_EQ(row(*refusal, 16), "");
    int r = 17;
    for (const std::string& line : c.lines) EXPECT_EQ(row(*refusal, r++), line);
    EXPECT_EQ(row(*refusal, r++), "");
    EXPECT_EQ(row(*refusal, r), " Press Any Key To Continue.");
    ASSERT_NE(refusal + 1, waits.end());
    EXPECT_EQ(row(*(refusal + 1), 5), kDriveQuestion);

    EXPECT_EQ(rig.c.read("OUT.ENC"), rig.cipher.encrypt(withPadText(largest, kHalf)));
    std::set<std::string> names = {"OUT.ENC", "PLAIN.TXT"};
    if (c.bytes) {
      names.insert(c.name);
      EXPECT_EQ(rig.c.read(c.name), *c.bytes);
    }
    EXPECT_EQ(namesIn(rig.c.path()), names);
  }
}

TEST(EncryptCommand, LastBlockIsCompletedAndEachBlockShowsTheBlocksLeft) {
  const std::vector<std::string> oneAndLast = {"    Working On Block  2",
                                               "    Working On Last Block"};
  const struct {
    std::size_t length;
    std::vector<std::string> shown;  // row 5 at the blocks' tones
    std::string completion;          // what decryption gives after the plaintext
  } cases[] = {
      {20, oneAndLast, "\r\n\r\nNNNNNNNN"},  // 0.5 draws the pad character "N"
      {28, oneAndLast, "\r\n\r\n"},
      {30, oneAndLast, "\r\n"},
      {32, {"    Working On Block  3", "    Working On Block  2"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    CommandRig rig(test::cipherKeys(16, true, true));
    const std::string plain = plainText(c.length);
    rig.c.write("PLAIN.TXT", plain);
    rig.answerEncrypt({});
    rig.encrypt();
    EXPECT_EQ(rig.c.read("OUT.ENC"), rig.cipher.encrypt(plain));
    std::vector<std::string> shown = rig.rowAtTones(5);
    std::erase_if(shown, [](const std::string& r) { return !r.starts_with("    Working"); });
    EXPECT_EQ(shown, c.shown);

    rig.answerDecrypt("OUT.ENC", "OUT.DEC");
    rig.decrypt();
    EXPECT_EQ(rig.c.read("OUT.DEC"), plain + c.completion);
    EXPECT_EQ(rig.script.keysLeft(), 0u);
  }
}

TEST(EncryptCommand, OneBlockSoundsItsPhasesAndShowsTheirStatusRows) {
  CommandRig rig(test::cipherKeys(16, false, true));
  const std::string plain = plainText(16);
  rig.c.write("PLAIN.TXT", plain);
  rig.answerEncrypt({});
  rig.encrypt();
  EXPECT_EQ(rig.c.read("OUT.ENC"), rig.cipher.encrypt(plain));
  // The header's tone, then one block's.
  EXPECT_EQ(rig.toneFrequencies(), (std::vector<double>{1000, 1000, 1500, 2000, 1500, 1000, 500}));
  for (const test::RecordedTone& tone : rig.script.tones()) EXPECT_EQ(tone.ticks, 0.1);

  const char* scramble = "    Now Processing The File - Second Block Scramble";
  const struct {
    std::size_t tone;
    const char* rows[4];  // rows 5, 12, 14 and 16
  } cases[] = {
      {1, {"    Working On Block  2", "", "", ""}},
      {2, {"    Working On Block  2", "    Getting Scramble Data", "", ""}},
      {3,
       {"    Working On Block  2", "", "    Now Processing The File - First Block Scramble", ""}},
      {4, {"    Working On Block  2", "", "    Now Processing The File - Altering Bit Values", ""}},
      {5, {"    Working On Block  2", "", scramble, ""}},
      {6, {"    Working On Block  2", "", scramble, ""}},  // the tone comes before the clear
  };
  const auto& screens = rig.terminal.screensAtTone;
  ASSERT_EQ(screens.size(), 7u);
  for (const auto& c : cases) {
    const int rows[] = {5, 12, 14, 16};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(row(screens[c.tone], rows[i]), c.rows[i])
          << "tone " << c.tone << " row " << rows[i];
    }
  }
  // When the block is stored, every status row is clear again.
  EXPECT_SCREEN(rig.clock.screensAtReading.back(), R"(




    Working On Block  2
)");
}

// The store of a block shows on row 16 only between its tone and the end of the block, where no
// key wait, tone or clock reading of a whole run looks: the observer is driven to that moment.
TEST(EncryptCommand, StoringABlockIsShownUnderTheBlockLine) {
  test::ScriptedTerminal terminal;
  Console console(terminal);
  ScreenCipherObserver observer(console);
  for (const CipherPhase phase : {CipherPhase::EncryptBlockStarts, CipherPhase::ScrambleStarts,
                                  CipherPhase::GettingScrambleData, CipherPhase::FirstBlockScramble,
                                  CipherPhase::AlteringBitValues, CipherPhase::SecondBlockScramble,
                                  CipherPhase::StoringFile}) {
    observer.phase(phase, 7);
  }
  EXPECT_SCREEN(console.screen(), R"(




    Working On Block  7










    Now Storing File
)");
  EXPECT_EQ(terminal.tones().back(), (test::RecordedTone{500, 0.1}));
}

TEST(EncryptCommand, EmptyPlaintextWritesOnlyTheFrameAndTheTimeShownIsWholeSeconds) {
  const struct {
    double start;
    double step;
    const char* shown;
  } cases[] = {
      {12 * 3600, 75, "         That Only Took  1  Min. And  15  Seconds"},
      {12 * 3600, 59.99, "         That Only Took  0  Min. And  59  Seconds"},
      {86399.5, 1, "         That Only Took  0  Min. And  1  Seconds"},  // past midnight
      {86000, 3725, "         That Only Took  62  Min. And  5  Seconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    CommandRig rig(test::cipherKeys(16, true, true));
    rig.c.write("PLAIN.TXT", "");
    rig.clock.set(c.start, c.step);
    rig.answerEncrypt({});
    rig.encrypt();
    EXPECT_EQ(rig.c.read("OUT.ENC"), " ({*})\r\n Morvathelin\r\n  \r\n");
    EXPECT_EQ(rig.toneFrequencies(), std::vector<double>{1000});
    EXPECT_EQ(row(rig.script.screensAtWait().back(), 10), c.shown);
  }
}

TEST(EncryptCommand, PlaintextIsReadBeforeTheOutputReplacesIt) {
  CommandRig rig(test::cipherKeys(16, true, true));
  const std::string plain = plainText(100);
  rig.c.write("PLAIN.TXT", plain);
  rig.answerEncrypt({"PLAIN.TXT", "plain.txt", 'N'});  // the same file in another case
  rig.encrypt();
  EXPECT_EQ(rig.c.read("PLAIN.TXT"), rig.cipher.encrypt(plain));
  EXPECT_EQ(namesIn(rig.c.path()), std::set<std::string>{"PLAIN.TXT"});
}

TEST(EncryptCommand, OutputThatCannotBeWrittenLeavesTheTargetAsItWas) {
  for (const bool atClose : {false, true}) {
    SCOPED_TRACE(atClose ? "close" : "write");
    CommandRig rig(test::cipherKeys(16, true, true));
    rig.c.write("PLAIN.TXT", plainText(500));
    rig.c.write("OUT.ENC", "the old contents");
    test::FaultyDrives faulty(rig.disk);
    if (atClose) {
      faulty.failClose();
    } else {
      faulty.failWrite(1);
    }
    rig.chooseEncryptFiles({});
    rig.script.type("Y");
    rig.typeLine("");
    EXPECT_FAILURE(rig.encrypt(faulty), FailureKind::DiskFull, kDiskFull);
    EXPECT_EQ(rig.c.read("OUT.ENC"), "the old contents");
    EXPECT_EQ(namesIn(rig.c.path()), (std::set<std::string>{"OUT.ENC", "PLAIN.TXT"}));
    EXPECT_EQ(rig.script.keysLeft(), 0u);
  }
}

TEST(CipherCommands, KeysWithABlockSizeTheEnginesCannotUseAreRefusedAtTheStart) {
  for (const double blockSize : {0.0, 0.5, 16.5}) {
    for (const bool encrypting : {true, false}) {
      SCOPED_TRACE(std::to_string(blockSize) + (encrypting ? " encrypt" : " decrypt"));
      CommandRig rig(test::cipherKeys(blockSize, true, true));
      rig.c.write("PLAIN.TXT", plainText(40));
      rig.script.type("C");  // taken by the notice, not as a drive
      if (encrypting) {
        rig.encrypt();
      } else {
        rig.decrypt();
      }
      EXPECT_EQ(rig.script.keysLeft(), 0u);
      EXPECT_EQ(rig.script.bells(), 1);
      EXPECT_TRUE(rig.script.tones().empty());
      EXPECT_EQ(namesIn(rig.c.path()), std::set<std::string>{"PLAIN.TXT"});
      const Screen& notice = rig.script.screensAtWait().at(0);
      EXPECT_EQ(row(notice, 5),
                "   The Block Size Of This Key Set Is Not A Whole Number From 1 To 1023,");
      EXPECT_EQ(row(notice, 6), encrypting ? "   So No File Can Be Encrypted With It."
                                           : "   So No File Can Be Decrypted With It.");
      EXPECT_EQ(row(notice, 7), "");
      EXPECT_EQ(row(notice, 8), " Press Any Key To Return.");
      EXPECT_EQ(rig.console.screen().toString(), Screen().toString());  // the menu comes next
    }
  }
}

}  // namespace
}  // namespace morv

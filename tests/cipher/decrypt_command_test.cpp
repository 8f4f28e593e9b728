#include "cipher/decrypt_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "command_rig.h"
#include "console/console.h"
#include "files/posix_file.h"
#include "keys/key_file.h"
#include "support/expect_failure.h"
#include "support/faulty_drives.h"
#include "support/file_probes.h"
#include "support/screen_rows.h"
#include "support/vectors.h"

namespace morv {
namespace {

using test::CommandRig;
using test::fullRow;
using test::namesIn;
using test::row;

constexpr std::string_view kHeader = " ({*})\r\n Morvathelin\r\n ";

std::string plainText(std::size_t n) { return test::positionalText(n, 53, 5); }

TEST(DecryptCommand, OneBlockThroughTheDialogueWithItsScreensAndTones) {
  CommandRig rig(test::cipherKeys(16, false, true));
  const std::string plain = plainText(16);
  // 42 bytes: the header, 16 enciphered bytes, the end item.
  const std::string encrypted = rig.cipher.encrypt(plain);
  ASSERT_EQ(encrypted.size(), 42u);
  rig.c.write("IN.ENC", encrypted);
  rig.clock.set(12 * 3600, 75);
  rig.answerDecrypt("IN.ENC", "OUT.DEC");
  rig.decrypt();
  EXPECT_EQ(rig.c.read("OUT.DEC"), plain);  // the end item does not fill a block
  EXPECT_EQ(rig.script.keysLeft(), 0u);

  const auto& waits = rig.script.screensAtWait();
  EXPECT_SCREEN(waits.at(0), R"(




    On What Drive Is The File You Wish To Decrypt ?



















{Press A, B, C,....}
)");
  EXPECT_SCREEN(waits.at(1), R"(
C:\
IN      .ENC
 123456789 Bytes free

{Above Is For Your Information Only}

    What File To Decrypt [file.Nam]       ?
)");
  EXPECT_EQ(waits.at(1).rowText(7), fullRow("    What File To Decrypt [file.Nam]       ? "));
  const Screen* outputDrive =
      rig.waitScreenWith(5, "    What Drive Do You Wish To Send The Decrypted File To ?");
  ASSERT_NE(outputDrive, nullptr);
  EXPECT_SCREEN(*outputDrive, R"(




    What Drive Do You Wish To Send The Decrypted File To ?



















{Press A, B, C,....}
)");
  const Screen& outputListing = waits.at(1 + 7 + 1);  // after "IN.ENC", Enter and the drive
  EXPECT_SCREEN(outputListing, R"(
C:\
IN      .ENC
 123456789 Bytes free

{Above Is For Your Information Only}

    What File To Store Decrypted Data In [file.Nam] ?
)");
  EXPECT_EQ(outputListing.rowText(7),
            fullRow("    What File To Store Decrypted Data In [file.Nam] ? "));
  EXPECT_SCREEN(waits.back(), R"(









         That Only Took  1  Min. And  15  Seconds




         {Press Any Key To Return}
)");

  EXPECT_EQ(rig.toneFrequencies(), (std::vector<double>{1000, 1750, 2000, 2250, 2500, 500}));
  for (const test::RecordedTone& tone : rig.script.tones()) EXPECT_EQ(tone.ticks, 0.1);
  // The block completes at byte 39: 42 - 39 + the start 20.
  const char* left = "    Block File -  23  Bytes Left To Do";
  const char* data = "    Getting Data For File Block -  1";
  const struct {
    const char* rows[4];  // rows 5, 10, 12 and 14
  } atTone[] = {
      {{left, data, "", ""}},
      {{left, data, "", ""}},
      {{left, data, "    Now Processing File Block - First Inverse Scramble", ""}},
      {{left, "", "    Now Processing File Block - Restoring Bit Values", ""}},
      {{left, "", "    Now Processing File Block - Second Inverse Scramble", ""}},
      {{left, "", "", "    Storing File Block To Disk"}},
  };
  const auto& screens = rig.terminal.screensAtTone;
  ASSERT_EQ(screens.size(), std::size(atTone));
  const int rows[] = {5, 10, 12, 14};
  for (std::size_t t = 0; t < screens.size(); ++t) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(row(screens[t], rows[i]), atTone[t].rows[i]) << "tone " << t << " row " << rows[i];
    }
  }
  // When the block is stored, every status row is clear again.
  EXPECT_SCREEN(rig.clock.screensAtReading.back(), R"(




    Block File -  23  Bytes Left To Do
)");
}

TEST(DecryptCommand, FileWithoutABlockShowsItsLengthAndTheTimeAcrossMidnight) {
  CommandRig rig(test::cipherKeys(16, true, true));
  rig.c.write("IN.ENC", rig.cipher.encrypt(""));
  rig.clock.set(86399.5, 1);
  rig.answerDecrypt("IN.ENC", "OUT.DEC");
  rig.decrypt();
  EXPECT_EQ(rig.c.read("OUT.DEC"), "");
  EXPECT_TRUE(rig.script.tones().empty());
  EXPECT_EQ(row(rig.clock.screensAtReading.back(), 5), "    Block File Input Of   26  Bytes");
  EXPECT_EQ(row(rig.script.screensAtWait().back(), 10),
            "         That Only Took  0  Min. And  1  Seconds");
}

TEST(DecryptCommand, InputDriveTakesAnyKey) {
  CommandRig rig(test::cipherKeys(16, true, true));
  rig.script.type("1");
  rig.typeLine("IN.ENC");
  rig.script.type("C");
  rig.typeLine("OUT.DEC");
  EXPECT_FAILURE(rig.decrypt(), FailureKind::InvalidDrive, kInvalidDrive);
  EXPECT_EQ(rig.console.errorGuard(), ErrorGuard::GeneralErrorScreen);
  EXPECT_EQ(row(rig.script.screensAtWait().at(1), 1), "No Files Found");
  EXPECT_TRUE(namesIn(rig.c.path()).empty());
}

TEST(DecryptCommand, WithoutAValidHeaderItWarnsAndOnlyYWritesTheOutput) {
  CommandRig rig(test::cipherKeys(16, true, true));
  const std::string plain = plainText(32);
  const std::string encrypted = rig.cipher.encrypt(plain);
  // Line ends of one byte in the header: the name stands 7 after the marker.
  std::string lineFeeds = encrypted;
  lineFeeds.erase(lineFeeds.find("\r\n Morv"), 1);
  lineFeeds.erase(lineFeeds.find("n\r\n") + 1, 1);
  const std::string largest(32767, 'x');  // read whole, not refused
  const struct {
    const std::string* input;
    char answer;
    std::optional<std::string> oldOutput;
  } cases[] = {
      {&largest, 'N', std::nullopt},
      {&lineFeeds, 'N', "the old contents"},
      {&lineFeeds, 'Y', "the old contents"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    CommandRig run(test::cipherKeys(16, true, true));
    run.c.write("IN.ENC", *c.input);
    if (c.oldOutput) run.c.write("OUT.DEC", *c.oldOutput);
    run.chooseDecryptFiles("IN.ENC", "OUT.DEC");
    run.script.type("q");  // ignored
    run.script.press(extendedKey(scan::kF1));
    run.script.type(std::string(1, c.answer));
    if (c.answer == 'Y') run.script.type(" ");
    run.decrypt();
    EXPECT_EQ(run.script.keysLeft(), 0u);
    ASSERT_FALSE(run.script.tones().empty());
    EXPECT_EQ(run.script.tones().front(), (test::RecordedTone{50, 20}));
    const Screen* warning =
        run.waitScreenWith(1, "This File Is Probably Not A Virgin Morvathelin File");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(row(*warning, 15), "         Do You Want To Process It Any Way [ Y / N ] ?");
    EXPECT_EQ(row(*warning, 25), "{Press Y Or N }");
    if (c.answer == 'N') {
      EXPECT_EQ(run.script.tones().size(), 1u);
      EXPECT_EQ(run.console.screen().toString(), Screen().toString());  // the menu comes next
      if (c.oldOutput) {
        EXPECT_EQ(run.c.read("OUT.DEC"), *c.oldOutput);
      } else {
        EXPECT_EQ(namesIn(run.c.path()), std::set<std::string>{"IN.ENC"});
      }
    } else {
      // From the first character on, and no character of the header counts.
      EXPECT_EQ(run.c.read("OUT.DEC"), rig.cipher.decrypt(encrypted));
      EXPECT_EQ(run.c.read("OUT.DEC"), plain);
    }
  }
}

TEST(DecryptCommand, FilesItCannotReadAreRefusedBeforeAnyOutputExists) {
  const std::string zeros(32, '0');
  const struct {
    const char* what;
    std::optional<std::string> input;  // nullopt: no such file
    bool printable;
    bool eightBits;
    std::vector<std::string> lines;  // from row 5
  } cases[] = {
      {"missing", std::nullopt, true, true, {"   The File That You Have Selected Does Not Exist."}},
      {"too large",
       std::string(kHeader) + std::string(32767 - kHeader.size(), '0') + "0",
       true,
       true,
       {"   The File That You Have Selected Is Too Large. This Program",
        "   Will Only Handle An Encrypted File Of 32,767 Bytes Maximum."}},
      {"7-bit pair above 7F",
       std::string(kHeader) + zeros + " 80" + zeros.substr(2) + " \r\n",
       true,
       false,
       {"   The File That You Have Selected Holds Values Above 127, Which",
        "   No File Encrypted With These 7 Bit Keys Can Hold."}},
      {"7-bit byte above 127",
       std::string(kHeader) + std::string(16, '\0') + "\x80" + std::string(15, '\0') + " \r\n",
       false,
       false,
       {"   The File That You Have Selected Holds Values Above 127, Which",
        "   No File Encrypted With These 7 Bit Keys Can Hold."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CommandRig rig(test::cipherKeys(16, c.printable, c.eightBits));
    if (c.input) rig.c.write("IN.ENC", *c.input);
    rig.chooseDecryptFiles("IN.ENC", "OUT.DEC");
    rig.script.type(" ");
    rig.decrypt();
    EXPECT_EQ(rig.script.keysLeft(), 0u);
    EXPECT_EQ(rig.script.bells(), 1);
    EXPECT_TRUE(rig.script.tones().empty());
    EXPECT_EQ(namesIn(rig.c.path()),
              c.input ? std::set<std::string>{"IN.ENC"} : std::set<std::string>{});
    const Screen& notice = rig.script.screensAtWait().back();
    int r = 4;
    EXPECT_EQ(row(notice, r++), "");
    for (const std::string& line : c.lines) EXPECT_EQ(row(notice, r++), line);
    EXPECT_EQ(row(notice, r++), "");
    EXPECT_EQ(row(notice, r), " Press Any Key To Return.");
    EXPECT_EQ(rig.console.screen().toString(), Screen().toString());  // the menu comes next
  }
}

TEST(DecryptCommand, OutputReplacesTheNamedFileWholeEvenWhenItIsTheInput) {
  const struct {
    const char* output;
    std::optional<std::string> old;
  } cases[] = {{"in.enc", std::nullopt}, {"OUT.DEC", std::string(5000, 'z')}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    CommandRig rig(test::cipherKeys(16, true, true));
    const std::string plain = plainText(300);
    const std::string encrypted = rig.cipher.encrypt(plain);
    rig.c.write("IN.ENC", encrypted);
    if (c.old) rig.c.write(c.output, *c.old);
    rig.answerDecrypt("IN.ENC", c.output);
    rig.decrypt();
    const std::string decrypted = rig.cipher.decrypt(encrypted);
    ASSERT_TRUE(decrypted.starts_with(plain));
    EXPECT_EQ(rig.c.read(c.old ? c.output : "IN.ENC"), decrypted);
  }
}

TEST(DecryptCommand, OutputThatCannotBeWrittenLeavesTheTargetAsItWas) {
  for (const bool atClose : {false, true}) {
    SCOPED_TRACE(atClose ? "close" : "write");
    CommandRig rig(test::cipherKeys(16, true, true));
    rig.c.write("IN.ENC", rig.cipher.encrypt(plainText(200)));
    rig.c.write("OUT.DEC", "the old contents");
    test::FaultyDrives faulty(rig.disk);
    if (atClose) {
      faulty.failClose();
    } else {
      faulty.failWrite(1);
    }
    rig.chooseDecryptFiles("IN.ENC", "OUT.DEC");
    EXPECT_FAILURE(rig.decrypt(faulty), FailureKind::DiskFull, kDiskFull);
    EXPECT_EQ(rig.c.read("OUT.DEC"), "the old contents");
    EXPECT_EQ(namesIn(rig.c.path()), (std::set<std::string>{"IN.ENC", "OUT.DEC"}));
  }
}

TEST(CipherCommands, KnownAnswersComeOutOfBothDialoguesToTheByte) {
  auto set = test::loadVectors();
  for (const char* name : {"v1_b16_py8", "v3_b100_pn8", "v4_b1000_pn7"}) {
    SCOPED_TRACE(name);
    test::Vector& v = set.vector(name);
    v.ignore({"check", "stream_raw", "stream_int_paged", "keys", "keys_hex", "warm_up_steps",
              "plaintext_bytes", "tail_fill_values", "decrypt_equals_enciphered",
              "decrypt_starts_with_plaintext", "enciphered_text_is_plain_plus"});
    CommandRig rig(parseKeyFile(v.file(".key")).keys);
    rig.terminal.keepScreens(false);
    rig.c.write("PLAIN.TXT", v.file(".plain"));
    rig.answerEncrypt({}, v.text("message"));
    rig.encrypt();
    EXPECT_TRUE(rig.c.read("OUT.ENC") == v.file(".enc"));
    const auto stored = [&] {
      return static_cast<double>(std::count(rig.script.tones().begin(), rig.script.tones().end(),
                                            test::RecordedTone{500, 0.1}));
    };
    EXPECT_EQ(stored(), v.number("blocks_enciphered"));

    rig.answerDecrypt("OUT.ENC", "OUT.DEC");
    rig.decrypt();
    EXPECT_TRUE(rig.c.read("OUT.DEC") == v.file(".dec"));
    EXPECT_EQ(stored(), v.number("blocks_enciphered") + v.number("decrypt_blocks"));
    EXPECT_EQ(rig.script.keysLeft(), 0u);
  }
  set.finish();
}

}  // namespace
}  // namespace morv

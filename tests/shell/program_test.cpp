#include "shell/program.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "files/disk_drives.h"
#include "support/fixed_host.h"
#include "support/key_file_builder.h"
#include "support/key_script.h"
#include "support/key_sets.h"
#include "support/null_drives.h"
#include "support/screen_rows.h"
#include "support/scripted_terminal.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

// A program over the given drives, driven by a scripted terminal.
struct ProgramRig {
  explicit ProgramRig(Drives& drives) : program(console, drives, clock, random) {}
  test::ScriptedTerminal terminal;
  Console console{terminal};
  test::FixedClock clock;
  test::FixedRandom random;
  Program program;
};

class ProgramTest : public ::testing::Test {
 protected:
  RunOutcome run() { return program.RunProgram(); }
  // The screens at each key wait, from the first.
  const Screen& shown(std::size_t i) const { return terminal.screensAtWait().at(i); }

  test::NullDrives drives;
  ProgramRig rig{drives};
  test::ScriptedTerminal& terminal = rig.terminal;
  Console& console = rig.console;
  Program& program = rig.program;
};

TEST_F(ProgramTest, StartsAndLeavesThroughTheExitConfirmation) {
  terminal.type("xy");                     // x is ignored; lower-case y answers the colour question
  terminal.press(extendedKey(scan::kF1));  // any key leaves the welcome screen
  terminal.type("7n");
  terminal.type("7Y");
  const RunOutcome outcome = run();
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_TRUE(outcome.report.empty());

  const Screen& question = shown(0);
  EXPECT_SCREEN(question, R"(









                   Do You Have A Color Monitor [ Y / N ] ?














{Press Y Or N}
)");
  EXPECT_EQ(question.cell(10, 20), (Cell{'D', 7, 0}));

  const Screen& welcome = shown(2);
  EXPECT_SCREEN(welcome, R"(

                   Welcome To The - Morvathelin - Program
                             Version 2.5
   ( Utilizing The Alternate Math Library, No 80X87 Used Even If Present )

   This Program Is Used To Encrypt And Decrypt Files For Either Storage Or
   Transmission. The Encrypted Files Are In Either Standard Alphabetic, Or
   Binary Format, And May Be Transmitted By Disk, Tape, Print, Modem,
   Radio, & Etc. Subject, Of Course, To Any Applicable Lawful Regulation.

   * This Program Must Not Be Used In Violation Of Any Lawful Regulations *

   This Program Incorporates The Chaotic Pseudorandom Generator Of
   Carroll, Verhagen, And Wong. (Cryptologia XVI #1 1992)





           See The Documentation File For More Information


   Morvathelin Is Offered As It Is, With No Warranty Of Any Kind.

 {Press Any Key When Ready}
)");
  EXPECT_EQ(welcome.cell(11, 4), (Cell{'*', 29, 1}));
  EXPECT_EQ(welcome.cell(11, 6), (Cell{'T', 14, 1}));
  EXPECT_EQ(welcome.cell(11, 75), (Cell{'*', 29, 1}));

  // The menu before a key set exists, and the exit question under it.
  EXPECT_SCREEN(shown(3), R"(

    Please Select:

    Initialize  - Enter Keys     -----------------       1
    Exit To System     ---------------------------       7



















{Press 1 Or 7}
)");
  EXPECT_SCREEN(shown(4), R"(

    Please Select:

    Initialize  - Enter Keys     -----------------       1
    Exit To System     ---------------------------       7














    Are You Sure That You Want To Leave - Morvathelin -  [ Y / N ] ?




{Press Y Or N}
)");
  EXPECT_EQ(shown(5).toString(), shown(3).toString());  // "n" redrew the menu
  EXPECT_SCREEN(console.screen(), R"(

     Thanks For Using Morvathelin - Hope It Was Useful

     The Morvathelin Developers

     Questions And Reports Are Welcome Through The Project's Issue Tracker,
     Where Each Release Is Announced Together With Its Notes,
     Its Known Problems And The Changes Since The Release Before,
     And Where Earlier Releases Remain Available.

     Comments, Suggestions, And (Even) Complaints Are Encouraged.

               {Freewill Gifts Are Greatly Appreciated}

     The Source Listing Of This Program Comes With It: See The README
     File In Its Source Folder For How To Build And Test It.
)");
  EXPECT_EQ(terminal.keysLeft(), 0u);
}

TEST_F(ProgramTest, MenuWithoutKeysIgnoresEverythingBut1And7) {
  terminal.type("NN");
  terminal.type("234560x8");
  terminal.press(extendedKey(scan::kF10));
  terminal.type("7Y");
  EXPECT_EQ(run().exitStatus, 0);
  // The menu waited for each ignored key with nothing changed on it.
  const auto& screens = terminal.screensAtWait();
  ASSERT_EQ(screens.size(), 2u + 9u + 2u);
  for (std::size_t i = 3; i < 11; ++i) EXPECT_EQ(screens[i].toString(), screens[2].toString());
}

TEST_F(ProgramTest, AcceptedKeysOpenTheFullMenu) {
  terminal.type("NN");
  test::typeKeySet(terminal, test::suggestedKeyLines());
  terminal.type("09");
  terminal.press(extendedKey(scan::kF1));
  terminal.type("7Y");
  EXPECT_EQ(run().exitStatus, 0);
  EXPECT_TRUE(program.keysReady());
  EXPECT_EQ(program.keySet().BitsPerBlock, 128);
  EXPECT_EQ(program.scrambleTable().lastPosition(), 128);
  EXPECT_SCREEN(terminal.screensAtWait().at(terminal.screensAtWait().size() - 3), R"(

    Please Select:

    Initialize  - Enter Keys     -----------------       1

    Encrypt A File     ---------------------------       2

    Decrypt A File     ---------------------------       3

    View An Encryption Number Distribution  {Ega/Vga}    4

    Output An Encryption Number Stream     -------       5

    Check An Input Key Set For Negative Stream Errors    6

    Exit To System     ---------------------------       7








{Press 1,...7}
)");
}

// Each key of the full menu opens its own command: the screen of the command's first key wait.
TEST_F(ProgramTest, EachMenuKeyRunsItsOwnCommand) {
  const auto firstWaitOf = [](const char* key) {
    test::NullDrives none;
    ProgramRig fresh(none);
    fresh.terminal.type("NN");
    test::typeKeySet(fresh.terminal, test::suggestedKeyLines());
    fresh.terminal.type(key);
    // The negative stream check runs until a key comes at a poll, then waits.
    if (std::string_view(key) == "6") fresh.terminal.pressAtPoll(1, " ");
    EXPECT_THROW(fresh.program.RunProgram(), test::ScriptExhausted) << key;
    return fresh.terminal.screensAtWait().back();
  };
  EXPECT_SCREEN(firstWaitOf("2"), R"(




    On What Drive Is The File You Wish To Encrypt ?



















{Press A, B, C,...Z}
)");
  EXPECT_SCREEN(firstWaitOf("3"), R"(




    On What Drive Is The File You Wish To Decrypt ?



















{Press A, B, C,....}
)");
  EXPECT_SCREEN(firstWaitOf("4"), R"(




    Do You Have An Ega Or Vga System [ Y / N ] ?
)");
  EXPECT_SCREEN(firstWaitOf("5"), R"(




     On What Drive Do You Wish To Store The Output?
)");
  EXPECT_SCREEN(firstWaitOf("6"), R"(




     Now Checking For Negative Stream Errors
     (Ideally, Check A Minimum Of 10 Times The Number Of Bytes In A
          Typical Plain Text File, But At Least 10,000)









         There Were No Errors In 0  Iterations







{Press Any Key To Return}
)");
}

// A test whose key script runs out must not pass as a program failure: the end of the script
// escapes the shell's error routing.
TEST_F(ProgramTest, TheEndOfTheKeyScriptIsNoProgramFailure) {
  terminal.type("N");
  EXPECT_THROW(run(), test::ScriptExhausted);
}

TEST_F(ProgramTest, FailureBeforeAnyListingEndsWithAShortReport) {
  terminal.type("NN");
  std::vector<std::string> keys = test::suggestedKeyLines();
  keys[0] = "0";  // M of zero: the first warm-up step divides by zero
  test::typeKeySet(terminal, keys);
  terminal.type("6");
  const RunOutcome outcome = run();
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_NE(outcome.report.find("Division by zero"), std::string::npos);
  EXPECT_EQ(console.screen().toString().find("An Error Has Occured"), std::string::npos);
  EXPECT_EQ(terminal.keysLeft(), 0u);
}

TEST_F(ProgramTest, WarmUpCountBeyond16BitsIsAnOverflow) {
  terminal.type("NN");
  std::vector<std::string> keys = test::suggestedKeyLines();
  keys[8] = "32736.5";  // + 31 is 32767.5, which rounds to the even 32768
  test::typeKeySet(terminal, keys);
  terminal.type("6");
  const RunOutcome outcome = run();
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_NE(outcome.report.find("Overflow"), std::string::npos);
}

TEST(ProgramAfterListing, FailureShowsTheGeneralErrorScreenAndWaitsForAKey) {
  test::TempDir dir;
  // A loaded key set gets no checks: M of zero is only found out at the first warm-up step.
  KeySet zero = test::suggestedKeys();
  zero.M = 0;
  dir.write("ZERO.KEY", test::KeyFileBuilder(zero, "zero").text());
  DiskDrives drives(dir.path(), {{'A', dir.path()}});
  ProgramRig rig(drives);
  test::ScriptedTerminal& terminal = rig.terminal;
  terminal.type("NN1FA");
  test::enterLines(terminal, {"zero.key", "Y"});
  terminal.type("5");  // any command warms up first
  terminal.press(extendedKey(scan::kF1));
  const RunOutcome outcome = rig.program.RunProgram();
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_NE(outcome.report.find("Division by zero"), std::string::npos);
  const Screen& error = terminal.screensAtWait().back();
  // Printed at the cursor, which the menu left on the status line, without clearing the screen:
  // the menu scrolls up and the status line stays.
  EXPECT_SCREEN(error, R"(
    Decrypt A File     ---------------------------       3

    View An Encryption Number Distribution  {Ega/Vga}    4

    Output An Encryption Number Stream     -------       5

    Check An Input Key Set For Negative Stream Errors    6

    Exit To System     ---------------------------       7








An Error Has Occured. If You Are Unable To Determine What The Source
Of The Error Was, Please Send Us An E-Mail Message Completely Describing
What You Were Doing, The Location Of Files, And Any Other Information You
Can Think Of. We Will Do Our Best To Help You.

Press Any Key To End.

{Press 1,...7}
)");
  EXPECT_EQ(terminal.keysLeft(), 0u);
}

// Drives that fail with something other than the program's own failure type: in the listing, or
// only once a file is read or created.
class BrokenDrives final : public Drives {
 public:
  explicit BrokenDrives(bool listingFails) : listingFails_(listingFails) {}
  DirectoryListing list(std::string_view) override {
    if (listingFails_) throw std::runtime_error("out of handles");
    return {"A:\\", {}, 0};
  }
  InputFile readInput(std::string_view, std::size_t) override {
    throw std::runtime_error("out of resources");
  }
  std::unique_ptr<OutputFile> createOutput(std::string_view, const OutputRules&) override {
    throw std::runtime_error("out of resources");
  }

 private:
  bool listingFails_;
};

TEST(ProgramAfterListing, AnyOtherExceptionIsRoutedLikeAFailure) {
  BrokenDrives drives(false);
  ProgramRig rig(drives);
  rig.terminal.type("NN1FA");
  test::enterLines(rig.terminal, {"KEYS"});
  rig.terminal.type(" ");
  const RunOutcome outcome = rig.program.RunProgram();
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_NE(outcome.report.find("out of resources"), std::string::npos);
  EXPECT_NE(rig.console.screen().toString().find("Press Any Key To End."), std::string::npos);
}

// The listing's own guard does not outlive it, whatever ends it: the exception gets the general
// error screen, not the short report of a failure before any listing.
TEST(ProgramAfterListing, AnExceptionOutOfTheListingGetsTheGeneralErrorScreen) {
  BrokenDrives drives(true);
  ProgramRig rig(drives);
  rig.terminal.type("NN1FA");
  rig.terminal.type(" ");
  const RunOutcome outcome = rig.program.RunProgram();
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(outcome.report, "morvathelin: the program ended after a failure: out of handles");
  // At the top of the screen the listing cleared.
  const Screen& error = rig.terminal.screensAtWait().back();
  EXPECT_SCREEN(error, R"(
An Error Has Occured. If You Are Unable To Determine What The Source
Of The Error Was, Please Send Us An E-Mail Message Completely Describing
What You Were Doing, The Location Of Files, And Any Other Information You
Can Think Of. We Will Do Our Best To Help You.

Press Any Key To End.
)");
  EXPECT_EQ(rig.terminal.keysLeft(), 0u);
}

// Menu choice 4 from the full menu, after the colour question was answered `colourAnswer`: the
// view runs on the warmed-up generator in the colour scheme the answer chose.
struct ViewFromTheMenu {
  explicit ViewFromTheMenu(const std::string& colourAnswer) {
    terminal.type(colourAnswer + "N");
    test::typeKeySet(terminal, test::suggestedKeyLines());
    terminal.type("4Y1 ");
    terminal.pressAtPoll(500, "q");
    terminal.type("x07Y");
    status = program.RunProgram().exitStatus;
  }

  // The colours of the picture at the count line's wait, the first one that shows a picture.
  std::set<int> pictureColours() const {
    std::set<int> colours;
    for (const std::optional<Framebuffer>& picture : terminal.picturesAtWait()) {
      if (!picture) continue;
      for (int y = 0; y < Framebuffer::kHeight; ++y) {
        for (int x = 0; x < Framebuffer::kWidth; ++x) colours.insert(picture->pixel(x, y));
      }
      break;
    }
    return colours;
  }

  test::ScriptedTerminal terminal;
  Console console{terminal};
  test::NullDrives drives;
  test::FixedClock clock;
  test::FixedRandom random;
  Program program{console, drives, clock, random};
  int status = -1;
};

TEST(ViewFromTheMenu, DrawsInTheBrightColourOnTheBackgroundOfTheScheme) {
  const struct {
    std::string answer;
    int background;
    int marks;
    int text;
  } cases[] = {{"Y", 1, 15, 14}, {"N", 0, 1, 1}};
  for (const auto& c : cases) {
    const ViewFromTheMenu view(c.answer);
    EXPECT_EQ(view.status, 0) << c.answer;
    EXPECT_EQ(view.pictureColours(), (std::set<int>{c.background, c.marks})) << c.answer;
    // The count line in the bright colour; the section menu after it in the normal one.
    const std::vector<Screen>& screens = view.terminal.screensAtWait();
    std::size_t count = 0;
    while (count < screens.size() && !view.terminal.picturesAtWait()[count]) ++count;
    ASSERT_LT(count + 1, screens.size());
    EXPECT_EQ(screens[count].cell(1, 26).foreground, c.marks) << c.answer;
    EXPECT_EQ(screens[count].cell(1, 26).background, c.background) << c.answer;
    EXPECT_EQ(screens[count + 1].cell(2, 5), (Cell{'S', static_cast<std::uint8_t>(c.text),
                                                   static_cast<std::uint8_t>(c.background)}))
        << c.answer;
  }
}

}  // namespace
}  // namespace morv

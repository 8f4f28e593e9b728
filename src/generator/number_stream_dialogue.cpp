/*
 * Asks for a drive, a file name and the form of the output, then writes the generator's stream to
 * that file while a counter runs on the screen. The answers are turned into a plan before the file
 * is created, so a count the plan cannot hold fails with nothing opened. During the writing the
 * screen is driven only by callbacks from writeNumberStream to the observer, which relies on the
 * cursor position the progress screen leaves.
 */
#include "generator/number_stream_dialogue.h"

#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "files/drives.h"
#include "generator/number_stream.h"
#include "host/clock.h"

namespace morv {

namespace {

constexpr double kToneHz = 1000;
constexpr double kToneTicks = 0.1;
constexpr int kProgressRow = 12;
constexpr int kProgressColumn = 30;

// The page counter and the countdown at row 12, each with its tone.
class ScreenStreamObserver final : public StreamObserver {
 public:
  explicit ScreenStreamObserver(Console& console) : console_(console) {}

  // Not called for page 1, whose number pageHeadingWritten prints. Each later number goes over the
  // one before it at the same position.
  void pageStarts(std::int16_t page) override {
    console_.MoveCursor(kProgressRow, kProgressColumn);
    console_.PrintNumber(page, Ending::None);
  }

  void pageHeadingWritten(std::int16_t page) override {
    console_.Beep(kToneHz, kToneTicks);
    // The cursor already stands at the counter; page 1 shows without the number's trailing blank.
    if (page == 1) console_.PrintText(" 1", Ending::None);
  }

  // Called after every hundredth line, so a count of 250 shows 150 and then 50, and a count below
  // 100 shows no number.
  void linesWritten(double toGo) override {
    console_.MoveCursor(kProgressRow, kProgressColumn);
    console_.PrintNumber(toGo, Ending::None);
    console_.Beep(kToneHz, kToneTicks);
  }

 private:
  Console& console_;
};

std::string askFileName(Console& console, Drives& drives) {
  console.ClearScreen();
  console.MoveCursor(5, 1);
  console.PrintText("     On What Drive Do You Wish To Store The Output?");
  // The two bounds are the ASCII characters just before A and just after Z. Drive C and the name
  // OUT.TXT join to C:OUT.TXT.
  const std::string driveText = console.AskChoiceBetween("@", "[") + ":";
  console.ClearScreen();
  console.ShowDirectoryListing(drives, driveText);
  console.PrintText("");
  console.PrintText("   {Above Is For Your Information Only}");
  console.PrintText("");
  return driveText + console.AskText("   What Is The File Name You Wish To Use [name.Ext]  ");
}

// The prompt ends in "? " of its own; AskNumber adds exactly that to the text before it, so the
// screen shows the prompt as it stands. A number beyond 16 bits is told as AskNumber tells one
// beyond a double; one outside 2 to 10001 is asked again on the next row without a word.
std::int16_t askN(Console& console) {
  for (;;) {
    const NChoice choice =
        chooseN(console.AskNumber("   What Value Of N Do You Want To Use [ 1 <--> 10001 ] "));
    // An accepted N is at least 2, so it cannot be mistaken for the 0 that means raw fractions.
    // Typing 1.4 rounds to 1 and asks again; 40000 takes the overflow branch.
    if (choice.answer == NAnswer::Accepted) return choice.N;
    if (choice.answer == NAnswer::Overflow) {
      console.PrintText("");
      console.PrintText("Overflow");
      console.PrintText("Redo from start");
    }
  }
}

void explainPages(Console& console, std::int16_t N) {
  console.PrintText("");
  if (N == 0) {
    console.PrintText("   The Output Will Consist Of The 10 Decimal Place ");
    console.PrintText("   Raw Number Streams X, Y, And Z.");
  } else {
    console.PrintText("   The Output Will Consist Of The Integer Number Streams X, Y, And Z.");
    console.PrintText("   The Values Of X, Y, And Z Will Vary From 0 To", Ending::None);
    console.PrintNumber(N);
  }
  console.PrintText("   They Will Be Printed To A File In Full Pages Of 60 Triplets,");
  console.PrintText("   Except For The First Page Which Will Contain 58.");
  // The backslash is integer division: 500 + 31 = 531 gives 8 pages and 478 triplets, 520 + 31 =
  // 551 gives 9 pages and 538.
  console.PrintText("   {Request 500 - Get 478, Request 520 - Get 538  (60*((N+31)\\60)-2)}");
}

StreamRequest askRequest(Console& console) {
  StreamRequest request;
  console.ClearScreen();
  console.MoveCursor(5, 1);
  console.PrintText("   Do You Want Raw Numbers, Or Integers Varying From 0 To N-1 [ R / I ] ?");
  const bool integers = console.AskChoice({"R", "I"}) == "I";
  console.PrintText("");
  // For raw output N keeps its default of 0, which explainPages and appendStreamLine both test
  // for.
  if (integers) request.N = askN(console);
  console.PrintText("   Do You Wish The File To Be Paginated For Printing [ Y / N ] ?");
  request.paginate = console.AskChoice({"Y", "N"}) == "Y";
  if (request.paginate) explainPages(console, request.N);
  console.PrintText("");
  console.PrintText("   How Many Number Groups Would You Like To Be Able To Examine ");
  console.PrintText("");
  // Taken as typed. A continuous count of 40000 passes the plan and throws only once the heading
  // is written, while the same count paginated is 667 pages and fits.
  request.count = console.AskNumber(std::string(23, ' '));
  console.Beep(kToneHz, kToneTicks);
  return request;
}

void showProgressScreen(Console& console, bool paginate) {
  console.ClearScreen();
  if (paginate) {
    console.MoveCursor(kProgressRow, 15);
    console.PrintText("Page Number ");
    // Page 1 gets no cursor move of its own, so the cursor must be left at the counter here.
    console.MoveCursor(kProgressRow, kProgressColumn);
  } else {
    console.MoveCursor(kProgressRow, 10);
    console.PrintText(" Numbers To Go = ");
  }
}

}  // namespace

void RunNumberStreamOutput(Console& console, Drives& drives, Clock& clock, const KeySet& keys,
                           ChaosGenerator& generator) {
  const std::string fileName = askFileName(console, drives);
  const StreamPlan plan = planNumberStream(askRequest(console));
  const std::unique_ptr<OutputFile> file = drives.createFile(fileName, FileAccess::Shared);
  takeStreamWarmUp(generator, keys);
  showProgressScreen(console, plan.request.paginate);
  // Read after the warm-up, so the heading carries the time at which the writing starts.
  const ClockReading reading = clock.now();
  ScreenStreamObserver observer(console);
  writeNumberStream(generator, plan, streamStamp(reading.secondsSinceMidnight, reading.date), *file,
                    observer);
  // Reached only when the whole stream is written; an exception from the writing skips it.
  file->close();
}

}  // namespace morv

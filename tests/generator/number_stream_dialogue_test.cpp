#include "generator/number_stream_dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "files/disk_drives.h"
#include "generator/chaos_generator.h"
#include "generator/warm_up.h"
#include "keys/key_file.h"
#include "support/expect_failure.h"
#include "support/faulty_drives.h"
#include "support/fixed_host.h"
#include "support/key_sets.h"
#include "support/screen_rows.h"
#include "support/scripted_terminal.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

using test::RecordedTone;
using test::row;

std::string vectorFile(const std::string& name) {
  std::ifstream in(std::string(MORV_VECTORS) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A screen as rows of texts; rows not named are blank.
std::string picture(const std::map<int, std::string>& rows) {
  std::string all;
  for (int r = 1; r <= Screen::kRows; ++r) {
    const auto found = rows.find(r);
    all += (found == rows.end() ? std::string() : found->second) + '\n';
  }
  return all;
}

std::string trimmed(const Screen& screen) {
  std::map<int, std::string> rows;
  for (int r = 1; r <= Screen::kRows; ++r) rows[r] = row(screen, r);
  return picture(rows);
}

class NumberStreamDialogue : public ::testing::Test {
 protected:
  // The command as the menu runs it: after the warm-up, on the keys of the first vector.
  void run(Drives& on) {
    warmUp(generator, keys);
    RunNumberStreamOutput(console, on, clock, keys, generator);
  }
  void run() { run(drives); }

  // The screen at the first key wait whose row `r` reads `text`.
  const Screen* shownWith(int r, const std::string& text) const {
    for (const Screen& s : terminal.screensAtWait()) {
      if (row(s, r) == text) return &s;
    }
    return nullptr;
  }

  std::vector<std::string> filesInC() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(cDrive.path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  const KeySet keys = parseKeyFile(vectorFile("v1_b16_py8.key")).keys;
  test::TempDir cDrive;
  DiskDrives drives{cDrive.path(), {}};
  test::ScriptedTerminal terminal;
  Console console{terminal};
  test::FixedClock clock;
  ChaosGenerator generator;
};

const std::string kNPrompt = "   What Value Of N Do You Want To Use [ 1 <--> 10001 ] ?";
const std::string kCountPrompt = std::string(23, ' ') + "?";
const std::vector<RecordedTone> kOneTone = {{1000, 0.1}};

// Integers, paginated: the vector's file to the byte in place of the old one, with N asked again
// after 1 (refused without a word), after a number beyond 16 bits ("Overflow") and after 10002.
TEST_F(NumberStreamDialogue, IntegerPagesWithTheQuestionsOfN) {
  cDrive.write("out.txt", "old");
  terminal.type("1c");  // only letters name a drive
  terminal.type("out.txt\r");
  terminal.type("xi1\r99999\r10002\r1000\ry10\r");
  run();
  EXPECT_EQ(terminal.keysLeft(), 0u);
  EXPECT_EQ(cDrive.read("out.txt"), vectorFile("v1_b16_py8.stream_int_paged.txt"));
  EXPECT_EQ(filesInC(), std::vector<std::string>{"out.txt"});

  const auto& screens = terminal.screensAtWait();
  EXPECT_EQ(trimmed(screens.at(0)),
            picture({{5, "     On What Drive Do You Wish To Store The Output?"}}));
  EXPECT_EQ(trimmed(screens.at(2)),
            picture({{1, "C:\\"},
                     {2, "out     .txt"},
                     {3, row(screens.at(2), 3)},  // the free bytes of the host's disk
                     {5, "   {Above Is For Your Information Only}"},
                     {7, "   What Is The File Name You Wish To Use [name.Ext]  ?"}}));
  EXPECT_NE(row(screens.at(2), 3).find("Bytes free"), std::string::npos);
  const Screen* count = shownWith(24, kCountPrompt);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(trimmed(*count),
            picture({
                {5, "   Do You Want Raw Numbers, Or Integers Varying From 0 To N-1 [ R / I ] ?"},
                {7, kNPrompt + " 1"},
                {8, kNPrompt + " 99999"},
                {10, "Overflow"},
                {11, "Redo from start"},
                {12, kNPrompt + " 10002"},
                {13, kNPrompt + " 1000"},
                {14, "   Do You Wish The File To Be Paginated For Printing [ Y / N ] ?"},
                {16, "   The Output Will Consist Of The Integer Number Streams X, Y, And Z."},
                {17, "   The Values Of X, Y, And Z Will Vary From 0 To 1000"},
                {18, "   They Will Be Printed To A File In Full Pages Of 60 Triplets,"},
                {19, "   Except For The First Page Which Will Contain 58."},
                {20, "   {Request 500 - Get 478, Request 520 - Get 538  (60*((N+31)\\60)-2)}"},
                {22, "   How Many Number Groups Would You Like To Be Able To Examine"},
                {24, kCountPrompt},
            }));
  // The page counter; no key wait after it: the menu comes back at once.
  EXPECT_EQ(trimmed(console.screen()), picture({{12, "              Page Number     1"}}));
  EXPECT_EQ(terminal.tones(), std::vector<RecordedTone>(2, {1000, 0.1}));
}

// Raw numbers, paginated: the pages' explanation names the ten decimals; 2.5 as a count is kept
// as typed in the heading.
TEST_F(NumberStreamDialogue, RawPagesExplainTheDecimals) {
  terminal.type("Craw.txt\rry2.5\r");
  run();
  const Screen* count = shownWith(17, kCountPrompt);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(row(*count, 7), "   Do You Wish The File To Be Paginated For Printing [ Y / N ] ?");
  EXPECT_EQ(row(*count, 9), "   The Output Will Consist Of The 10 Decimal Place");
  EXPECT_EQ(row(*count, 10), "   Raw Number Streams X, Y, And Z.");
  EXPECT_EQ(row(*count, 11), "   They Will Be Printed To A File In Full Pages Of 60 Triplets,");
  const std::string file = cDrive.read("raw.txt");
  EXPECT_TRUE(file.starts_with(" Following Are 0 Pages Of Triplet Pseudorandom Numbers \r\n"));
  EXPECT_EQ(std::count(file.begin(), file.end(), '\f'), 1);
}

// Raw numbers, one list: the vector's file, with no N asked and the countdown label alone.
TEST_F(NumberStreamDialogue, RawListIsTheVectorFile) {
  terminal.type("Craw.txt\rrn20\r");
  run();
  EXPECT_EQ(cDrive.read("raw.txt"), vectorFile("v1_b16_py8.stream_raw.txt"));
  const Screen* count = shownWith(11, kCountPrompt);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(trimmed(*count),
            picture({
                {5, "   Do You Want Raw Numbers, Or Integers Varying From 0 To N-1 [ R / I ] ?"},
                {7, "   Do You Wish The File To Be Paginated For Printing [ Y / N ] ?"},
                {9, "   How Many Number Groups Would You Like To Be Able To Examine"},
                {11, kCountPrompt},
            }));
  EXPECT_EQ(trimmed(console.screen()), picture({{12, "          Numbers To Go ="}}));
  EXPECT_EQ(terminal.tones(), kOneTone);
}

// What the screen shows last and the tones: one after the count, then one per page, or one per
// hundred lines with G less the line number at column 30.
TEST_F(NumberStreamDialogue, PageCounterAndCountdown) {
  const struct {
    const char* answers;
    const char* shown;
    std::size_t tones;
  } cases[] = {
      {"y520\r", "              Page Number     9", 10},
      {"n150\r", "          Numbers To Go =     50", 2},
      {"n1050.5\r", "          Numbers To Go =     50.5", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    test::ScriptedTerminal script;
    Console fresh(script);
    script.type("Cs.txt\ri2\r");
    script.type(c.answers);
    warmUp(generator, keys);
    RunNumberStreamOutput(fresh, drives, clock, keys, generator);
    EXPECT_EQ(row(fresh.screen(), 12), c.shown);
    EXPECT_EQ(script.tones(), std::vector<RecordedTone>(c.tones, {1000, 0.1}));
  }
}

// Whatever fails once the name is known, the file of that name keeps what it held and nothing
// else is left in the folder; the failure goes on to the shell's error routing.
TEST_F(NumberStreamDialogue, FailuresLeaveTheOldFileAsItWas) {
  const struct {
    const char* name;
    const char* answers;
    void (*fault)(test::FaultyDrives&);
    FailureKind failure;
  } cases[] = {
      {"close", "Cout.txt\rrn20\r", [](test::FaultyDrives& d) { d.failClose(); },
       FailureKind::DiskFull},
      {"write", "Cout.txt\rrn20\r", [](test::FaultyDrives& d) { d.failWrite(3); },
       FailureKind::DiskFull},
      {"create", "Cout.txt\rrn20\r", [](test::FaultyDrives& d) { d.failCreate(); },
       FailureKind::AccessDenied},
      {"lines beyond 16 bits", "Cout.txt\rrn32767.5\r", [](test::FaultyDrives&) {},
       FailureKind::Overflow},
      {"pages beyond 16 bits", "Cout.txt\rry1966049\r", [](test::FaultyDrives&) {},
       FailureKind::Overflow},
      {"count beyond 32 bits", "Cout.txt\rry3e9\r", [](test::FaultyDrives&) {},
       FailureKind::Overflow},
      {"no such drive", "Qout.txt\rrn20\r", [](test::FaultyDrives&) {}, FailureKind::InvalidDrive},
  };
  cDrive.write("out.txt", "old");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FaultyDrives faulty(drives);
    c.fault(faulty);
    terminal.type(c.answers);
    EXPECT_FAILURE(run(faulty), c.failure, failureText(c.failure));
    EXPECT_EQ(terminal.keysLeft(), 0u);
    EXPECT_EQ(cDrive.read("out.txt"), "old");
    EXPECT_EQ(filesInC(), std::vector<std::string>{"out.txt"});
    // The listing ran, so the shell shows its general error screen.
    EXPECT_EQ(console.errorGuard(), ErrorGuard::GeneralErrorScreen);
  }
}

}  // namespace
}  // namespace morv

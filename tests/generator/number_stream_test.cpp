#include "generator/number_stream.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/byte_sink.h"
#include "generator/chaos_generator.h"
#include "generator/warm_up.h"
#include "keys/key_file.h"
#include "support/expect_failure.h"
#include "support/key_sets.h"
#include "support/vectors.h"
#include "text/number_text.h"

namespace morv {
namespace {

const StreamStamp kStamp{"12:34:56", "01-02-2003"};
const std::string kPageHeading = "     Number         Raw X         Raw Y         Raw Z     Page #";

// Every moment the writing reports, in order: "page 2", "heading 2", "to go 50".
class RecordingStreamObserver final : public StreamObserver {
 public:
  void pageStarts(std::int16_t page) override { seen.push_back("page " + std::to_string(page)); }
  void pageHeadingWritten(std::int16_t page) override {
    seen.push_back("heading " + std::to_string(page));
  }
  void linesWritten(double toGo) override { seen.push_back("to go" + NumberText(toGo)); }
  std::vector<std::string> seen;
};

struct Written {
  std::string file;
  std::vector<std::string> seen;
};

// The file for the request after both warm-ups, as the command writes it.
Written streamFile(const KeySet& keys, const StreamRequest& request) {
  ChaosGenerator generator;
  warmUp(generator, keys);
  takeStreamWarmUp(generator, keys);
  StringSink sink;
  RecordingStreamObserver observer;
  writeNumberStream(generator, planNumberStream(request), kStamp, sink, observer);
  return {std::string(sink.bytes()), observer.seen};
}

// The text split at each occurrence of `separator`; the piece after the last one is kept, so a
// text that ends with the separator ends with an empty piece.
std::vector<std::string> split(std::string_view text, const std::string& separator) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(separator, from)) != std::string::npos;) {
    pieces.emplace_back(text.substr(from, at - from));
    from = at + separator.size();
  }
  pieces.emplace_back(text.substr(from));
  return pieces;
}

std::string line(double number, const StreamTriplet& values, std::int16_t N) {
  std::string out;
  appendStreamLine(out, number, values, N);
  return out;
}

TEST(NumberStreamVectors, BothFilesOfEveryVectorToTheByte) {
  auto set = test::loadVectors();
  for (test::Vector* v : set.all()) {
    SCOPED_TRACE(v->name());
    v->ignore({"blocks_enciphered", "check", "decrypt_blocks", "decrypt_equals_enciphered",
               "decrypt_starts_with_plaintext", "enciphered_text_is_plain_plus", "message",
               "plaintext_bytes", "tail_fill_values", "warm_up_steps"});
    const KeySet keys = parseKeyFile(v->file(".key")).keys;
    const KeySet exact = v->keys();
    ASSERT_EQ(keys.M, exact.M);
    ASSERT_EQ(keys.D, exact.D);
    ASSERT_EQ(keys.Begin, exact.Begin);
    ASSERT_EQ(v->text("stream_raw"), "G 20, raw, continuous, time 12:34:56, date 01-02-2003");
    EXPECT_EQ(streamFile(keys, {0, false, 20}).file, v->file(".stream_raw.txt"));
    ASSERT_EQ(v->text("stream_int_paged"),
              "G 10, N 1000, paginated, time 12:34:56, date 01-02-2003");
    EXPECT_EQ(streamFile(keys, {1000, true, 10}).file, v->file(".stream_int_paged.txt"));
  }
}

// Line 1 follows Begin + 31 steps of the menu and Begin + 101 of the command: with Begin 1 it is
// the 135th step after the reset. With a Begin that makes both counts 0 or less it is the first.
TEST(NumberStream, LineOneIsTheStepAfterBothWarmUps) {
  for (const auto& [begin, steps] : {std::pair{1.0, 135}, std::pair{-200.0, 1}}) {
    KeySet keys = test::suggestedKeys();
    keys.Begin = begin;
    ChaosGenerator generator;
    generator.resetFromKeys(keys);
    for (int i = 0; i < steps; ++i) generator.step();
    const std::vector<std::string> lines = split(streamFile(keys, {0, false, 2}).file, "\r\n");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4], line(1, {generator.X(), generator.Y(), generator.Z(), generator.M()}, 0));
    generator.step();
    EXPECT_EQ(lines[5], line(2, {generator.X(), generator.Y(), generator.Z(), generator.M()}, 0));
  }
}

// Pages P come from G + 31; page 1 holds 58 lines and each later page 60, the line numbers
// starting again on every page, and the triplets run on across the pages exactly as in a
// continuous file of the same steps.
TEST(NumberStream, PaginatedFilesHoldPagesWorkedOutFromGPlus31) {
  const struct {
    double count;
    std::int16_t N;
    const char* announced;
    std::size_t pages;
    int triplets;
  } cases[] = {
      {500, 0, " Following Are 8 Pages Of Triplet Pseudorandom Numbers ", 8, 478},
      {520, 1000, " Following Are 9 Pages Of Triplet Pseudorandom Numbers ", 9, 538},
      {10, 0, " Following Are 0 Pages Of Triplet Pseudorandom Numbers ", 1, 58},
      {0, 2, " Following Are 0 Pages Of Triplet Pseudorandom Numbers ", 1, 58},
      // -100 + 31 = -69, and -69 / 60 truncates towards zero.
      {-100, 0, " Following Are-1 Pages Of Triplet Pseudorandom Numbers ", 1, 58},
      // 28.5 + 31 = 59.5 rounds to the even 60.
      {28.5, 10001, " Following Are 1 Pages Of Triplet Pseudorandom Numbers ", 1, 58},
      {89, 0, " Following Are 2 Pages Of Triplet Pseudorandom Numbers ", 2, 118},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const Written written = streamFile(test::suggestedKeys(), {c.N, true, c.count});
    const std::vector<std::string> pages = split(written.file, "\f");
    ASSERT_EQ(pages.size(), c.pages + 1);
    EXPECT_EQ(pages.back(), "");  // nothing after the last form feed

    std::vector<std::string> triplets;
    std::vector<std::string> seen;
    for (std::size_t p = 1; p <= c.pages; ++p) {
      const std::vector<std::string> lines = split(pages[p - 1], "\r\n");
      std::size_t first = 1;
      if (p == 1) {
        EXPECT_EQ(lines[0], c.announced);
        EXPECT_EQ(lines[1], " Output By Morvathelin At 12:34:56 On 01-02-2003");
        EXPECT_EQ(lines[2], kPageHeading + " 1");
        first = 3;
        seen.push_back("heading 1");
      } else {
        EXPECT_EQ(lines[0], kPageHeading + " " + std::to_string(p) + " ");
        seen.push_back("page " + std::to_string(p));
        seen.push_back("heading " + std::to_string(p));
      }
      EXPECT_EQ(lines.back(), "");  // the page's last line has its line end
      const std::size_t count = lines.size() - 1 - first;
      EXPECT_EQ(count, p == 1 ? 58u : 60u);
      for (std::size_t i = 0; i < count; ++i) {
        const std::string& text = lines[first + i];
        ASSERT_EQ(text.size(), 56u) << text;
        EXPECT_EQ(std::stoi(text.substr(0, 11)), static_cast<int>(i + 1));
        triplets.push_back(text.substr(14));
      }
    }
    EXPECT_EQ(triplets.size(), static_cast<std::size_t>(c.triplets));
    EXPECT_EQ(written.seen, seen);

    const Written continuous = streamFile(test::suggestedKeys(), {c.N, false, 538});
    const std::vector<std::string> lines = split(continuous.file, "\r\n");
    for (std::size_t i = 0; i < triplets.size(); ++i) {
      ASSERT_EQ(triplets[i], lines[4 + i].substr(14)) << "triplet " << i + 1;
    }
  }
}

// The continuous file: four heading lines, then G rounded lines; the countdown after every
// 100th line shows G less that line's number, G as typed.
TEST(NumberStream, ContinuousFilesCountDownEveryHundredLines) {
  const struct {
    double count;
    const char* announced;
    int lines;
    std::vector<std::string> seen;
  } cases[] = {
      {150,
       " Following Are 150 Triplet Pseudorandom Numbers Output By Morvathelin",
       150,
       {"to go 50"}},
      // 250.5 rounds to the even 250.
      {250.5,
       " Following Are 250.5 Triplet Pseudorandom Numbers Output By Morvathelin",
       250,
       {"to go 150.5", "to go 50.5"}},
      {99, " Following Are 99 Triplet Pseudorandom Numbers Output By Morvathelin", 99, {}},
      {0, " Following Are 0 Triplet Pseudorandom Numbers Output By Morvathelin", 0, {}},
      {-3, " Following Are-3 Triplet Pseudorandom Numbers Output By Morvathelin", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const Written written = streamFile(test::suggestedKeys(), {0, false, c.count});
    const std::vector<std::string> lines = split(written.file, "\r\n");
    ASSERT_EQ(lines.size(), 4u + static_cast<std::size_t>(c.lines) + 1);
    EXPECT_EQ(lines[0], c.announced);
    EXPECT_EQ(lines[1], " At 12:34:56 On 01-02-2003");
    EXPECT_EQ(lines[2], "     Number         Raw X         Raw Y         Raw Z");
    EXPECT_EQ(lines[3], " " + std::string(58, '='));
    for (int j = 1; j <= c.lines; ++j) {
      EXPECT_EQ(std::stoi(lines[3 + j].substr(0, 11)), j);
      EXPECT_EQ(lines[3 + j].size(), 56u);
    }
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(written.seen, c.seen);
    EXPECT_EQ(written.file.find('\f'), std::string::npos);
  }
}

// Each value restarts its format: the literal blanks, then the field. Raw fields round the 16
// significant digits half up at the tenth decimal; a negative value gives its leading 0 to the
// sign; a value too wide comes whole after a "%". Integers are floor((N x V) / M).
TEST(NumberStream, LineFieldsOfRawAndIntegerOutput) {
  const struct {
    double number;
    StreamTriplet values;
    std::int16_t N;
    const char* text;
  } cases[] = {
      {1,
       {0.5, 5e-11, -0.000001, 1},
       0,
       "          1  =  0.5000000000  0.0000000001  -.0000010000"},
      {32767,
       {0.99999999996, 10, 0, 1},
       0,
       "      32767  =  1.0000000000  %10.0000000000  0.0000000000"},
      // The division by M is the raw value's own.
      {7,
       {500000, 1, 1000002, 1000003},
       0,
       "          7  =  0.4999985000  0.0000010000  0.9999990000"},
      {2,
       {0, 1000002, -1, 1000003},
       1000,
       "          2  =          0           999            -1   "},
      // A fold to M or more gives N itself.
      {3, {3, 4, 2, 3}, 10001, "          3  =      10001         13334          6667   "},
      // N x V before the division: (1 / 49) x 49 would fall just short of 1.
      {5, {1, 2, 48, 49}, 49, "          5  =          1             2            48   "},
  };
  for (const auto& c : cases) EXPECT_EQ(line(c.number, c.values, c.N), c.text) << c.text;
}

// A fold below zero from the large-modulus keys (the first at step 4558 after the menu's
// warm-up, so line 4456 after the command's 102 more: Z folds to -2^39) shows as a minus sign in
// place of the 0 before the point in raw output, and as a negative integer in integer output.
TEST(NumberStream, NegativeStreamErrorsPrintWithTheirSign) {
  const KeySet keys = test::negativeStreamKeys();
  const std::vector<std::string> raw = split(streamFile(keys, {0, false, 4456}).file, "\r\n");
  ASSERT_EQ(raw.size(), 4u + 4456 + 1);
  for (std::size_t i = 4; i < 4 + 4455; ++i) {
    ASSERT_EQ(raw[i].find('-'), std::string::npos) << raw[i];
  }
  EXPECT_EQ(raw[4 + 4455], "       4456  =  0.5704916846  0.7454688836  -.0005497558");
  const std::vector<std::string> whole = split(streamFile(keys, {10001, false, 4456}).file, "\r\n");
  EXPECT_EQ(whole[4 + 4455], "       4456  =       5705          7455            -6   ");
}

TEST(NumberStream, TimeOfDayRoundsToTheNearestSecondWithCarry) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "00:00:00"},
      {45296.49, "12:34:56"},
      {45296.5, "12:34:57"},
      {3599.5, "01:00:00"},
      {86399.49, "23:59:59"},
      // The carry stops at the hours: the date beside it is still that day's.
      {86399.5, "24:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(streamTimeOfDay(c.seconds), c.text) << c.seconds;
  const StreamStamp stamp = streamStamp(45296.5, "01-02-2003");
  EXPECT_EQ(stamp.timeOfDay, "12:34:57");
  EXPECT_EQ(stamp.date, "01-02-2003");
}

// N is rounded to 16 bits (halves to even) and taken from 2 to 10001, though the prompt shows 1.
TEST(NumberStream, ChoiceOfN) {
  const struct {
    double typed;
    NAnswer answer;
    std::int16_t N;
  } cases[] = {
      {1, NAnswer::Refused, 0},          {1.5, NAnswer::Accepted, 2},
      {2.5, NAnswer::Accepted, 2},       {3.5, NAnswer::Accepted, 4},
      {10001, NAnswer::Accepted, 10001}, {10001.5, NAnswer::Refused, 0},
      {0, NAnswer::Refused, 0},          {-5, NAnswer::Refused, 0},
      {32767, NAnswer::Refused, 0},      {32767.5, NAnswer::Overflow, 0},
      {-32768.5, NAnswer::Refused, 0},   {-32769, NAnswer::Overflow, 0},
      {1e300, NAnswer::Overflow, 0},
  };
  for (const auto& c : cases) {
    const NChoice choice = chooseN(c.typed);
    EXPECT_EQ(choice.answer, c.answer) << c.typed;
    EXPECT_EQ(choice.N, c.N) << c.typed;
  }
}

// P is G + 31 rounded to 32 bits, and the bound the writing loops to is 16 bits: G lines, or the
// last page P.
TEST(NumberStream, CountsBeyondTheirIntegersAreOverflows) {
  const struct {
    double count;
    bool paginate;
    std::optional<double> pages;  // nullopt: P overflows
    std::optional<int> bound;     // nullopt: the bound overflows
  } cases[] = {
      {32767, false, 546, 32767},
      {32767.5, false, 546, std::nullopt},
      {-32768.5, false, -545, -32768},
      {-32769, false, -545, std::nullopt},
      {1966048, true, 32767, 32767},
      {1966049, true, 32768, std::nullopt},
      {-5000, true, -82, 1},
      {2147483616, true, 35791394, std::nullopt},
      {2147483617, true, std::nullopt, std::nullopt},
      {-2147483680, false, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const StreamRequest request{0, c.paginate, c.count};
    if (!c.pages) {
      EXPECT_FAILURE(planNumberStream(request), FailureKind::Overflow, "Overflow");
      continue;
    }
    const StreamPlan plan = planNumberStream(request);
    EXPECT_EQ(plan.pages, *c.pages);
    if (c.bound) {
      EXPECT_EQ(streamLoopBound(plan), *c.bound);
    } else {
      EXPECT_FAILURE(streamLoopBound(plan), FailureKind::Overflow, "Overflow");
    }
  }
}

// The overflows of the loop bounds come where the bound is needed: after the heading lines of a
// continuous file, after page 1 of a paginated one.
TEST(NumberStream, WritingStopsAtTheOverflowOfItsBound) {
  ChaosGenerator generator;
  warmUp(generator, test::suggestedKeys());
  StringSink continuous;
  NullStreamObserver quiet;
  EXPECT_FAILURE(
      writeNumberStream(generator, planNumberStream({0, false, 40000}), kStamp, continuous, quiet),
      FailureKind::Overflow, "Overflow");
  EXPECT_EQ(split(continuous.bytes(), "\r\n").size(), 5u);

  StringSink paginated;
  RecordingStreamObserver observer;
  EXPECT_FAILURE(writeNumberStream(generator, planNumberStream({0, true, 1966049}), kStamp,
                                   paginated, observer),
                 FailureKind::Overflow, "Overflow");
  EXPECT_EQ(split(paginated.bytes(), "\f").size(), 2u);
  EXPECT_EQ(observer.seen, std::vector<std::string>{"heading 1"});
}

// Begin + 101 rounded to 16 bits; 32767 steps are taken, one more is an overflow.
TEST(NumberStream, SecondWarmUpOfBeginPlus101) {
  KeySet keys = test::suggestedKeys();
  keys.Begin = 32666.4;
  ChaosGenerator taken;
  taken.resetFromKeys(keys);
  takeStreamWarmUp(taken, keys);
  ChaosGenerator counted;
  counted.resetFromKeys(keys);
  for (int i = 0; i < 32767; ++i) counted.step();
  EXPECT_EQ(taken.X(), counted.X());
  EXPECT_EQ(taken.Z(), counted.Z());

  keys.Begin = 32666.5;  // + 101 is 32767.5, which rounds to the even 32768
  EXPECT_FAILURE(takeStreamWarmUp(taken, keys), FailureKind::Overflow, "Overflow");
}

}  // namespace
}  // namespace morv

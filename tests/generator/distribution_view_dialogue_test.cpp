#include "generator/distribution_view_dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "display/key_text.h"
#include "generator/chaos_generator.h"
#include "generator/warm_up.h"
#include "support/expect_failure.h"
#include "support/key_sets.h"
#include "support/screen_rows.h"
#include "support/scripted_terminal.h"

namespace morv {
namespace {

// The colour display's scheme: yellow text, bright white marks, on blue.
constexpr ViewColours kColours{14, 15, 1};

// The pixel a logical position of a window falls on, worked out here on its own: the edges are
// the picture's outer pixel centres, halves go to the even pixel.
int pixelColumn(double x, double left, double right) {
  return static_cast<int>(std::nearbyint((x - left) * 639 / (right - left)));
}
int pixelRow(double y, double top) {
  return static_cast<int>(std::nearbyint((top - y) * 349 / top));
}

using Pixels = std::set<std::pair<int, int>>;

// The pixels of the partner sections' marks for the counts from..to of the value at `column`
// (counts above 500 fall above the window); several counts share a pixel row.
void addColumn(Pixels& pixels, int column, int from, int to) {
  for (int c = from; c <= std::min(to, 500); ++c) pixels.insert({column, pixelRow(c, 500)});
}

// The pixels of a picture in colour 15; any other colour but the background 1 fails.
Pixels brightPixels(const Framebuffer& picture) {
  Pixels out;
  for (int y = 0; y < Framebuffer::kHeight; ++y) {
    for (int x = 0; x < Framebuffer::kWidth; ++x) {
      const std::uint8_t colour = picture.pixel(x, y);
      if (colour == 15) out.insert({x, y});
      if (colour != 15 && colour != 1) ADD_FAILURE() << "colour " << int{colour} << " at " << x;
    }
  }
  return out;
}

class DistributionViewDialogue : public ::testing::Test {
 protected:
  DistributionViewDialogue() { warmUp(generator, keys); }

  // Script of one section run: the section key, the key that begins, the key that stops the
  // drawing after `values` values, and the key that leaves the picture.
  void scriptRun(char section, std::uint64_t values) {
    terminal.type(std::string(1, section) + " ");
    stopAfter += values;
    terminal.pressAtPoll(stopAfter, KeyText("q"));
    terminal.type("x");
  }

  void run() {
    RunDistributionView(console, generator, keys, kColours);
    EXPECT_EQ(terminal.keysLeft(), 0u);
  }

  // The picture shown at the `wait`-th key wait, counted from 0.
  const Framebuffer& pictureAt(std::size_t wait) const {
    const std::optional<Framebuffer>& picture = terminal.picturesAtWait().at(wait);
    EXPECT_TRUE(picture.has_value()) << "wait " << wait << " shows no picture";
    return *picture;
  }

  KeySet keys = test::suggestedKeys();
  ChaosGenerator generator;
  test::ScriptedTerminal terminal;
  Console console{terminal};
  std::uint64_t stopAfter = 0;  // polls are counted over the terminal's life
};

TEST_F(DistributionViewDialogue, NoEgaOrVgaBeepsShowsTheRefusalAndReturnsAfterAKey) {
  // Keys other than Y and N do not answer the question.
  terminal.type("x2nq");
  const ChaosGenerator before = generator;
  run();
  ASSERT_EQ(terminal.screensAtWait().size(), 4u);
  const Screen& refusal = terminal.screensAtWait().back();
  EXPECT_SCREEN(terminal.screensAtWait()[0], R"(




    Do You Have An Ega Or Vga System [ Y / N ] ?
)");
  EXPECT_SCREEN(refusal, R"(




    Do You Have An Ega Or Vga System [ Y / N ] ?

    Sorry, But You Will Not Be Able To View A Distribution.
    Suggest That You Examine A File Output.

    {Press Any Key To Return}
)");
  EXPECT_EQ(terminal.tones(), (std::vector<test::RecordedTone>{{200, 0.1}}));
  EXPECT_EQ(generator.X(), before.X());
}

TEST_F(DistributionViewDialogue, OnlyZeroToThreeActAtTheSectionMenuAndZeroReturnsAtOnce) {
  terminal.type("y");
  terminal.type("456789aZ");
  terminal.press(extendedKey(scan::kF1));
  terminal.type("0");
  run();
  // The question, then the section menu through every ignored key to the 0.
  ASSERT_EQ(terminal.screensAtWait().size(), 11u);
  const Screen& menu = terminal.screensAtWait().back();
  EXPECT_SCREEN(menu, R"(

    Select Section To View

         Section              1
         Section              2
         Section              3

     {Press 0 To Return}
)");
  EXPECT_TRUE(terminal.tones().empty());
  // Back to the menu on a cleared text screen, the generator as it was.
  EXPECT_FALSE(console.graphicsMode());
  EXPECT_EQ(console.screen().toString(), std::string(25, '\n'));
  ChaosGenerator warm;
  warmUp(warm, keys);
  EXPECT_EQ(generator.X(), warm.X());
}

// Three keys make one run: one to begin, one to stop the drawing, one to leave the picture.
TEST_F(DistributionViewDialogue, OneRunOfSectionOneDrawsTheHistogramOfD1) {
  terminal.type("Y");
  scriptRun('1', 2000);
  terminal.type("0");
  ChaosGenerator twin = generator;
  run();

  const std::vector<Screen>& screens = terminal.screensAtWait();
  ASSERT_EQ(screens.size(), 5u);  // question, menu, begin, count, menu
  const Screen& begin = screens[2];
  EXPECT_SCREEN(begin, R"(

    Select Section To View

         Section              1
         Section              2
         Section              3

     {Press 0 To Return}


    Press Any Key To Begin, And Any Key To End
)");
  EXPECT_EQ(terminal.tones(), (std::vector<test::RecordedTone>{{1000, 0.1}}));
  EXPECT_FALSE(terminal.picturesAtWait()[2].has_value());

  // The count line alone on the overlay, in the bright colour.
  const Screen& overlay = screens[3];
  EXPECT_SCREEN(overlay, R"(
                         2000  Consecutive Values Shown
)");
  EXPECT_EQ(overlay.rowText(1).substr(24),
            " 2000  Consecutive Values Shown" + std::string(25, ' '));
  EXPECT_EQ(overlay.cell(1, 26).foreground, 15);
  EXPECT_EQ(overlay.cell(1, 26).background, 1);

  // The window of 17 units: each value v of 1 to 16 has its column at x = v, marked at the
  // height of each count from 1 up to the value's count; nothing else is drawn.
  std::map<int, int> columnHeights;
  for (int i = 0; i < 2000; ++i) {
    twin.step();
    ++columnHeights[pixelColumn(twin.d1(), 0, 17)];
  }
  Pixels expected;
  for (const auto& [column, height] : columnHeights) addColumn(expected, column, 1, height);
  const Framebuffer& picture = pictureAt(3);
  EXPECT_EQ(picture.background(), 1);
  EXPECT_EQ(brightPixels(picture), expected);
  // The middle values pass the top edge, where their marks are not seen.
  EXPECT_GT(columnHeights.at(pixelColumn(9, 0, 17)), 500);
  // The 17-unit window puts value 1 at column 38 and value 16 at column 601.
  EXPECT_EQ(pixelColumn(1, 0, 17), 38);
  EXPECT_EQ(pixelColumn(16, 0, 17), 601);
  EXPECT_EQ(generator.X(), twin.X());

  // Back at the section menu in the normal colours on the text screen.
  EXPECT_FALSE(terminal.picturesAtWait()[4].has_value());
  EXPECT_EQ(screens[4].cell(2, 5).foreground, 14);
  EXPECT_EQ(screens[4].cell(2, 5).background, 1);
}

TEST_F(DistributionViewDialogue, AKeyAlreadyWaitingStillLetsOneValueBeDrawn) {
  // The stop key is there before the run starts.
  terminal.type("Y1 qx0");
  ChaosGenerator twin = generator;
  run();
  const Screen& overlay = terminal.screensAtWait()[3];
  EXPECT_EQ(test::row(overlay, 1), std::string(24, ' ') + " 1  Consecutive Values Shown");
  twin.step();
  const Framebuffer& picture = pictureAt(3);
  EXPECT_EQ(picture.pixel(pixelColumn(twin.d1(), 0, 17), pixelRow(1, 500)), 15);
  EXPECT_EQ(generator.X(), twin.X());
}

// The shown count starts from 0 in every run, but the marks of a section go on from the heights
// its earlier runs reached, also with another section viewed in between.
TEST_F(DistributionViewDialogue, CountsCarryOnBetweenRunsOfASectionWithinOneVisit) {
  terminal.type("Y");
  scriptRun('1', 3000);
  scriptRun('3', 500);
  scriptRun('1', 1000);
  terminal.type("0");
  ChaosGenerator twin = generator;
  run();

  std::map<int, int> before;  // d1 counts after the first run, by column
  std::map<int, int> after;   // and after the third
  for (int i = 0; i < 3000; ++i) {
    twin.step();
    ++before[pixelColumn(twin.d1(), 0, 17)];
  }
  for (int i = 0; i < 500; ++i) twin.step();
  after = before;
  for (int i = 0; i < 1000; ++i) {
    twin.step();
    ++after[pixelColumn(twin.d1(), 0, 17)];
  }
  // Waits: question, then per run the menu, begin and count; the count waits are 3, 6 and 9.
  const Screen& third = terminal.screensAtWait()[9];
  EXPECT_EQ(test::row(third, 1), std::string(24, ' ') + " 1000  Consecutive Values Shown");
  Pixels expected;
  for (const auto& [column, height] : after) {
    addColumn(expected, column, before.contains(column) ? before.at(column) + 1 : 1, height);
  }
  EXPECT_EQ(brightPixels(pictureAt(9)), expected);
  // The third run began above what the first one left: its marks stand above the first's.
  EXPECT_GT(before.at(pixelColumn(8, 0, 17)), 0);
}

TEST_F(DistributionViewDialogue, SectionTwoDrawsShortDashesAtZeroAndOne) {
  terminal.type("Y");
  scriptRun('2', 300);
  terminal.type("0");
  run();
  const Framebuffer& picture = pictureAt(3);
  // In the window of -1 to 20 the dash of value v spans v - 0.25 to v + 0.25. A pixel row holds
  // some 29 counts, so 300 values fill only the bottom few rows.
  const int bottom = pixelRow(1, 10000);
  EXPECT_EQ(bottom, 349);
  for (const double v : {0.0, 1.0}) {
    const int from = pixelColumn(v - 0.25, -1, 20);
    const int to = pixelColumn(v + 0.25, -1, 20);
    for (int x = from; x <= to; ++x) EXPECT_EQ(picture.pixel(x, bottom), 15) << v << " " << x;
    EXPECT_EQ(picture.pixel(from - 1, bottom), 1) << v;
    EXPECT_EQ(picture.pixel(to + 1, bottom), 1) << v;
  }
  EXPECT_EQ(pixelColumn(-0.25, -1, 20), 23);
  EXPECT_EQ(pixelColumn(1.25, -1, 20), 68);
  for (int x = 0; x < Framebuffer::kWidth; ++x) EXPECT_EQ(picture.pixel(x, bottom - 10), 1) << x;
}

TEST_F(DistributionViewDialogue, BlockSizeZeroFromAKeyFileDrawsNoPartnerMarks) {
  keys.BlockSize = 0;
  warmUp(generator, keys);
  terminal.type("Y");
  scriptRun('1', 100);
  terminal.type("0");
  run();
  EXPECT_EQ(test::row(terminal.screensAtWait()[3], 1),
            std::string(24, ' ') + " 100  Consecutive Values Shown");
  const Framebuffer& picture = pictureAt(3);
  Framebuffer blank;
  blank.clear(1);
  EXPECT_TRUE(picture == blank);
}

TEST_F(DistributionViewDialogue, ABlockSizeNoListCanHoldFailsAfterTheQuestion) {
  keys.BlockSize = -3;
  terminal.type("Y");
  EXPECT_FAILURE(RunDistributionView(console, generator, keys, kColours),
                 FailureKind::SubscriptOutOfRange, "Subscript out of range");
}

}  // namespace
}  // namespace morv

#include "batch/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "display/bitmap_font.h"
#include "display/png_image.h"
#include "generator/chaos_generator.h"
#include "generator/cycle_search.h"
#include "generator/distribution_view_dialogue.h"
#include "generator/warm_up.h"
#include "support/batch_run.h"
#include "support/decoded_png.h"
#include "support/key_file_builder.h"
#include "support/key_sets.h"
#include "support/scripted_terminal.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

using test::BatchRun;
using test::runBatch;

const std::string kVectors = MORV_VECTORS;
const Rgb kBlue = textPalette()[1];
const Rgb kWhite = textPalette()[15];

class PlotBatch : public ::testing::Test {
 protected:
  PlotBatch() { dir.write("keys.key", test::KeyFileBuilder(keys).text()); }

  std::string keyFile() const { return (dir.path() / "keys.key").string(); }
  std::string path(const std::string& name) const { return (dir.path() / name).string(); }

  BatchRun plot(const std::string& section, const std::string& values, const std::string& output) {
    return runBatch(
        {"plot", "--keys", keyFile(), "--section", section, "--values", values, output});
  }

  KeySet keys = test::suggestedKeys();
  test::TempDir dir;
};

TEST_F(PlotBatch, SectionOneMarksEachValuesCountAboveItsColumnWithTheCountLineOnTop) {
  const BatchRun run = plot("1", "2000", path("d1.png"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const test::DecodedPng png = test::decodePng(dir.read("d1.png"));
  ASSERT_TRUE(png.valid);
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 350u);
  EXPECT_TRUE(png.colourMapped);

  // The counts of d1 over the 2000 values after the warm-up, by value.
  ChaosGenerator twin;
  warmUp(twin, keys);
  std::map<int, int> counts;
  for (int i = 0; i < 2000; ++i) {
    twin.step();
    ++counts[static_cast<int>(twin.d1())];
  }
  // In the window (0, 0)-(17, 500) value v stands at column v x 639 / 17 and count c at row
  // (500 - c) x 349 / 500, both rounded to the nearest pixel; the row above a column's last
  // count is the background again.
  for (const auto& [value, count] : counts) {
    const int column = static_cast<int>(std::nearbyint(value * 639.0 / 17));
    const auto row = [](int c) {
      return static_cast<int>(std::nearbyint((500 - c) * 349.0 / 500));
    };
    EXPECT_EQ(png.at(column, row(1)), kWhite) << value;
    // The count line covers the top 14 rows (counts above 480) where it stands.
    EXPECT_EQ(png.at(column, row(std::min(count, 480))), kWhite) << value;
    if (count < 499) {
      EXPECT_EQ(png.at(column, row(count + 2)), kBlue) << value;
    }
    EXPECT_EQ(png.at(column - 1, row(1)), kBlue) << value;
    EXPECT_EQ(png.at(column + 1, row(1)), kBlue) << value;
  }
  EXPECT_EQ(png.at(0, 349), kBlue);
  // " 2000  Consecutive Values Shown" from column 25 of row 1: the 2 in the cell of column 26.
  const GlyphRows& two = glyphOf('2');
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      const bool set = (two[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
      EXPECT_EQ(png.at(25 * 8 + x, y), set ? kWhite : kBlue) << x << "," << y;
    }
  }
}

// The picture is the one the view shows at its count line after the same number of values, in
// the colour display's colours, to the byte.
TEST_F(PlotBatch, ThePictureIsTheOneTheViewShowsAfterAsManyValues) {
  for (const char* section : {"1", "2", "3"}) {
    const BatchRun run = plot(section, "4321", "-");
    ASSERT_EQ(run.status, 0) << run.err;

    test::ScriptedTerminal terminal;
    Console console(terminal);
    ChaosGenerator generator;
    warmUp(generator, keys);
    terminal.type(std::string("Y") + section + " ");
    terminal.pressAtPoll(4321, "q");
    terminal.type("x0");
    RunDistributionView(console, generator, keys, {14, 15, 1});
    const std::optional<Framebuffer>& picture = terminal.picturesAtWait().at(3);
    ASSERT_TRUE(picture.has_value());
    EXPECT_TRUE(encodePng(*picture, terminal.screensAtWait().at(3)) == run.out)
        << "section " << section;
  }
}

// A long plot shows on a terminal how far it has come, and wipes the line at its end; the
// picture is the one drawn without it.
TEST_F(PlotBatch, OnATerminalTheProgressIsShownAndThePictureIsTheSame) {
  const std::string values = std::to_string(kCycleReportSteps + 7);
  test::BatchHostSetup terminal;
  terminal.errIsTerminal = true;
  const BatchRun shown =
      runBatch({"plot", "--keys", keyFile(), "--section", "2", "--values", values, "-"}, terminal);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.err.find("\rplot [#"), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find("] 4,194,304 of 4,194,311 values"), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find("] 4,194,311 of 4,194,311 values"), std::string::npos) << shown.err;
  const std::size_t wipe = shown.err.rfind('\r', shown.err.size() - 2);
  ASSERT_NE(wipe, std::string::npos);
  EXPECT_EQ(shown.err.substr(wipe + 1), std::string(shown.err.size() - wipe - 2, ' ') + "\r");
  const BatchRun quiet = plot("2", values, "-");
  EXPECT_EQ(quiet.err, "");
  EXPECT_TRUE(shown.out == quiet.out);
}

TEST_F(PlotBatch, ValuesWithoutACountAreAWarningAndTheOutputStillWritten) {
  const BatchRun run = runBatch({"plot", "--keys", kVectors + "/v5_m1e15_py8.key", "--section", "2",
                                 "--values", "60000", path("errors.png")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "morvathelin: warning: 3 values lay outside 0 to 16 and have no mark\n");
  EXPECT_TRUE(test::decodePng(dir.read("errors.png")).valid);
}

TEST_F(PlotBatch, BadArgumentsAreUsageErrorsAndWriteNothing) {
  const std::string out = path("out.png");
  const std::vector<std::vector<std::string>> cases = {
      {"plot", "--keys", keyFile(), "--values", "10", out},
      {"plot", "--keys", keyFile(), "--section", "1", out},
      {"plot", "--section", "1", "--values", "10", out},
      {"plot", "--keys", keyFile(), "--section", "0", "--values", "10", out},
      {"plot", "--keys", keyFile(), "--section", "4", "--values", "10", out},
      {"plot", "--keys", keyFile(), "--section", "1 ", "--values", "10", out},
      {"plot", "--keys", keyFile(), "--section", "1", "--values", "0", out},
      {"plot", "--keys", keyFile(), "--section", "1", "--values", "-5", out},
      {"plot", "--keys", keyFile(), "--section", "1", "--values", "2.5", out},
      {"plot", "--keys", keyFile(), "--section", "1", "--values", "many", out},
      {"plot", "--keys", keyFile(), "--section", "1", "--values", "99999999999999999999", out},
      {"plot", "--keys", keyFile(), "--section", "1", "--values", "10"},
      {"plot", "--keys", keyFile(), "--section", "1", "--values", "10", out, out},
      {"plot", "--keys", keyFile(), "--section", "1", "--values", "10", "--size", "2", out},
  };
  for (const std::vector<std::string>& args : cases) {
    const BatchRun run = runBatch(args);
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    EXPECT_EQ(run.status, 2) << joined;
    EXPECT_TRUE(run.err.ends_with("\nTry 'morvathelin plot --help' for more information.\n"))
        << joined;
    EXPECT_FALSE(std::filesystem::exists(out)) << joined;
  }
}

TEST_F(PlotBatch, KeysOrOutputsThatFailAreOneLineAndLeaveNoFile) {
  KeySet zero = keys;
  zero.M = 0;
  dir.write("zero.key", test::KeyFileBuilder(zero).text());
  dir.write("old.png", "before");
  const struct {
    std::vector<std::string> args;
    std::string messageStart;
  } cases[] = {
      {{"plot", "--keys", path("missing.key"), "--section", "1", "--values", "5", path("a.png")},
       "morvathelin: " + path("missing.key")},
      {{"plot", "--keys", path("zero.key"), "--section", "1", "--values", "5", path("a.png")},
       "morvathelin: " + path("zero.key")},
      {{"plot", "--keys", path("zero.key"), "--section", "1", "--values", "5", path("old.png")},
       "morvathelin: " + path("zero.key")},
      {{"plot", "--keys", keyFile(), "--section", "1", "--values", "5", path("no/such/a.png")},
       "morvathelin: " + path("no/such/a.png")},
  };
  for (const auto& c : cases) {
    const BatchRun run = runBatch(c.args);
    EXPECT_EQ(run.status, 1) << c.args[2];
    EXPECT_EQ(run.err.rfind(c.messageStart, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(path("a.png")));
  EXPECT_EQ(dir.read("old.png"), "before");
  // Nothing else was left behind: no temporary file beside the outputs.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"keys.key", "old.png", "zero.key"}));
}

}  // namespace
}  // namespace morv

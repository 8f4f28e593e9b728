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
#include "generator/chaos_generator.h"
#include "generator/cycle_search.h"
#include "generator/distribution_view_dialogue.h"
#include "generator/warm_up.h"
#include "host/png_image.h"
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
  // The body runs after both members below are built, so the key file can be made from keys and
  // written into dir. A test that needs other keys changes a copy, which keeps this file and keys
  // in agreement.
  PlotBatch() { dir.write("keys.key", test::KeyFileBuilder(keys).text()); }

  std::string keyFile() const { return (dir.path() / "keys.key").string(); }
  std::string path(const std::string& name) const { return (dir.path() / name).string(); }

  // Covers only well-formed calls; a test that needs a missing, repeated or odd argument hands the
  // whole list to runBatch itself. An output of "-" puts the PNG bytes in the result's out.
  BatchRun plot(const std::string& section, const std::string& values, const std::string& output) {
    return runBatch(
        {"plot", "--keys", keyFile(), "--section", section, "--values", values, output});
  }

  KeySet keys = test::suggestedKeys();
  test::TempDir dir;
};

// The counts of `values` values of d1 after the warm-up, by value, as a twin of the generator
// draws them.
std::map<int, int> countsOfD1(const KeySet& keys, int values) {
  ChaosGenerator twin;
  warmUp(twin, keys);
  std::map<int, int> counts;
  for (int i = 0; i < values; ++i) {
    twin.step();
    ++counts[static_cast<int>(twin.d1())];
  }
  return counts;
}

// A glyph of the font stands in the cell of a row and column (from 1) of the picture's overlay.
::testing::AssertionResult glyphAt(const test::DecodedPng& png, char c, int row, int column) {
  const GlyphRows& glyph = glyphOf(static_cast<unsigned char>(c));
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      const bool set = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
      const Rgb shown = png.at((column - 1) * kGlyphWidth + x, (row - 1) * kGlyphHeight + y);
      if (shown != (set ? kWhite : kBlue)) {
        return ::testing::AssertionFailure() << "'" << c << "' at " << x << "," << y;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(PlotBatch, SectionOneMarksEachValuesCountAboveItsColumnWithTheCountLineOnTop) {
  const BatchRun run = plot("1", "2000", path("d1.png"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const test::DecodedPng png = test::decodePng(dir.read("d1.png"));
  ASSERT_TRUE(png.valid);
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 350u);
  EXPECT_TRUE(png.colourMapped);

  const std::map<int, int> counts = countsOfD1(keys, 2000);
  // The columns above the window's top at 500 are told of.
  int cut = 0;
  int tallest = 0;
  for (const auto& [value, count] : counts) {
    cut += count > 500 ? 1 : 0;
    tallest = std::max(tallest, count);
  }
  ASSERT_GT(cut, 0);
  EXPECT_EQ(run.err, "morvathelin: warning: " + std::to_string(cut) +
                         " columns are cut at the top of the picture, a count of 500; the tallest "
                         "holds " +
                         std::to_string(tallest) + " values (--fit scales the picture to it)\n");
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
  EXPECT_TRUE(glyphAt(png, '2', 1, 26));
}

// Scaled to fit, the tallest column ends just below the two caption rows, whose second tells its
// height, and each column stands as tall against it as it is, a mark at each count as the view
// puts them: solid where counts are closer than a pixel row, dotted where they are farther apart.
// No column is cut.
TEST_F(PlotBatch, FitScalesTheTallestColumnToThePictureBelowItsCaption) {
  for (const int values : {2000, 100}) {
    SCOPED_TRACE(values);
    const BatchRun run = runBatch({"plot", "--keys", keyFile(), "--section", "1", "--values",
                                   std::to_string(values), "--fit", "--overwrite", path("d1.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const test::DecodedPng png = test::decodePng(dir.read("d1.png"));
    ASSERT_TRUE(png.valid);

    const std::map<int, int> counts = countsOfD1(keys, values);
    int tallest = 0;
    for (const auto& [value, count] : counts) tallest = std::max(tallest, count);
    // The tallest count stands on pixel row 30, two rows below the caption's 28: the window's top
    // is then tallest x 349 / 319 (single precision, as the window takes it).
    const double top = static_cast<float>(tallest * 349.0 / 319.0);
    const auto row = [top](int c) {
      return static_cast<int>(std::nearbyint((top - c) * 349 / top));
    };
    ASSERT_EQ(row(tallest), 30);
    for (const auto& [value, count] : counts) {
      const int column = static_cast<int>(std::nearbyint(value * 639.0 / 17));
      for (int c = 1; c <= count; ++c) {
        ASSERT_EQ(png.at(column, row(c)), kWhite) << value << " " << c;
        // The rows between two marks are the background's.
        for (int y = row(c) + 1; c > 1 && y < row(c - 1); ++y) {
          ASSERT_EQ(png.at(column, y), kBlue) << value << " " << c;
        }
      }
      EXPECT_EQ(png.at(column, row(count) - 1), kBlue) << value;
    }
    // Nothing stands above the tallest column but the caption.
    for (int y = 2 * kGlyphHeight; y < 30; ++y) {
      for (int x = 0; x < 640; ++x) ASSERT_EQ(png.at(x, y), kBlue) << x << "," << y;
    }
    const std::string scale =
        "Scaled To Fit: The Tallest Column Holds " + std::to_string(tallest) + " Values";
    const int first = (80 - static_cast<int>(scale.size())) / 2 + 1;
    for (std::size_t i = 0; i < scale.size(); ++i) {
      EXPECT_TRUE(glyphAt(png, scale[i], 2, first + static_cast<int>(i))) << i;
    }
    // The count line is the view's: " 2000" or " 100" from column 25, so its 1 or 2 in column 26.
    EXPECT_TRUE(glyphAt(png, std::to_string(values)[0], 1, 26));
  }
}

// The view's 16-bit counts stop at 32,767: a fitted picture stands each mark at its column's true
// height, so two columns beyond that keep their difference.
TEST_F(PlotBatch, FitCountsColumnsBeyondTheViewsSixteenBits) {
  const int values = 70000;
  const BatchRun run = runBatch({"plot", "--keys", keyFile(), "--section", "2", "--values",
                                 std::to_string(values), "--fit", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  const test::DecodedPng png = test::decodePng(run.out);
  ASSERT_TRUE(png.valid);
  ChaosGenerator twin;
  warmUp(twin, keys);
  int ones = 0;
  for (int i = 0; i < values; ++i) {
    twin.step();
    ones += twin.d2() == 1 ? 1 : 0;
  }
  const int zeros = values - ones;
  ASSERT_GT(std::min(zeros, ones), 32767);
  ASSERT_NE(zeros, ones);
  const int tallest = std::max(zeros, ones);
  const double top = static_cast<float>(tallest * 349.0 / 319.0);
  const auto row = [top](int c) { return static_cast<int>(std::nearbyint((top - c) * 349 / top)); };
  // In the window (-1, 0)-(20, top) the dashes of 0 and 1 are centred on columns 30 and 61.
  for (const auto& [value, count] : {std::pair{0, zeros}, std::pair{1, ones}}) {
    const int column = static_cast<int>(std::nearbyint((value + 1) * 639.0 / 21));
    EXPECT_EQ(png.at(column, row(count)), kWhite) << value;
    EXPECT_EQ(png.at(column, row(count) - 1), kBlue) << value;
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
    // The q comes at poll 4321, the same number as the values asked of the command, so both runs
    // stop after equally many.
    terminal.pressAtPoll(4321, "q");
    terminal.type("x0");
    RunDistributionView(console, generator, keys, {14, 15, 1});
    const std::optional<Framebuffer>& picture = terminal.picturesAtWait().at(3);
    ASSERT_TRUE(picture.has_value());
    // Compared inside EXPECT_TRUE, so a mismatch does not print two whole PNG files.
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
  // The warning of the columns cut at the top follows the wiped line.
  const BatchRun quiet = plot("2", values, "-");
  EXPECT_TRUE(quiet.err.starts_with("morvathelin: warning: 2 columns are cut at the top"))
      << quiet.err;
  ASSERT_TRUE(shown.err.ends_with("\r" + quiet.err));
  const std::string line = shown.err.substr(0, shown.err.size() - quiet.err.size());
  const std::size_t wipe = line.rfind('\r', line.size() - 2);
  ASSERT_NE(wipe, std::string::npos);
  EXPECT_EQ(line.substr(wipe + 1), std::string(line.size() - wipe - 2, ' ') + "\r");
  EXPECT_TRUE(shown.out == quiet.out);

  // Fitted, the same: the progress of the values, and the picture drawn without it.
  const std::vector<std::string> fit = {"plot",     "--keys", keyFile(), "--section", "2",
                                        "--values", values,   "--fit",   "-"};
  const BatchRun fitted = runBatch(fit, terminal);
  ASSERT_EQ(fitted.status, 0) << fitted.err;
  EXPECT_NE(fitted.err.find("] 4,194,311 of 4,194,311 values"), std::string::npos) << fitted.err;
  EXPECT_TRUE(fitted.err.ends_with(" \r")) << fitted.err;
  EXPECT_TRUE(fitted.out == runBatch(fit).out);
}

TEST_F(PlotBatch, ValuesWithoutACountAreAWarningAndTheOutputStillWritten) {
  const std::vector<std::string> args = {
      "plot",  "--keys",          kVectors + "/v5_m1e15_py8.key", "--section", "2", "--values",
      "60000", path("errors.png")};
  const BatchRun run = runBatch(args);
  EXPECT_EQ(run.status, 0);
  const std::string outside =
      "morvathelin: warning: 3 values lay outside 0 to 16 and have no mark\n";
  EXPECT_EQ(run.err, outside +
                         "morvathelin: warning: 2 columns are cut at the top of the picture, a "
                         "count of 10,000; the tallest holds 30,117 values (--fit scales the "
                         "picture to it)\n");
  EXPECT_TRUE(test::decodePng(dir.read("errors.png")).valid);
  std::vector<std::string> fitted = args;
  fitted.insert(fitted.end() - 1, {"--fit", "--overwrite"});
  const BatchRun fit = runBatch(fitted);
  EXPECT_EQ(fit.status, 0);
  EXPECT_EQ(fit.err, outside);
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
      {"plot", "--keys", keyFile(), "--section", "1", "--values", "10", "--fit=yes", out},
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
  // An output that already exists: a command that fails must leave its bytes alone.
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
    // rfind with position 0 can match only at the very start, so this asks whether the message
    // begins with the name of the file that failed.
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

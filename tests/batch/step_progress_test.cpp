#include "batch/step_progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "batch/many_file_progress.h"
#include "common/text_channel.h"
#include "text/report_numbers.h"

namespace morv {
namespace {

// The drawings of a line, apart at their carriage returns.
std::vector<std::string> drawings(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line, '\r');) lines.push_back(line);
  return lines;
}

// However large the total, a drawing keeps within 79 columns, so that it never wraps on an
// 80-column terminal and each drawing covers the one before: the bar gives way first, then the
// rate; the counts stay.
TEST(StepProgress, TheLineKeepsWithin79ColumnsAndTheCountsStay) {
  const struct {
    std::string label;
    std::string unit;
    std::uint64_t total;
    bool bar;
  } cases[] = {
      {"stream", "steps", 1'000'000, true},
      {"stream", "steps", 1'000'000'000, true},
      {"tail  ", "steps", 1'000'000'000'000, false},
      {"check", "iterations", 10, true},
      {"check", "iterations", 8'388'613, true},
      {"check", "iterations", 1'000'000'000'000, false},
      {"check", "iterations", std::numeric_limits<std::uint64_t>::max(), false},
      {"plot", "values", std::numeric_limits<std::uint64_t>::max(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label + " " + std::to_string(c.total));
    StringOutput err;
    {
      StepProgress progress(&err, c.unit);
      progress.show(c.label, c.total / 3, c.total);
      progress.show(c.label, c.total, c.total);
    }
    const std::vector<std::string> lines = drawings(err.str());
    ASSERT_EQ(lines.size(), 4u) << err.str();  // before the first, two drawings, the wipe
    for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
    const std::string& last = lines[2];
    EXPECT_TRUE(last.starts_with(c.label + (c.bar ? " [" : " "))) << last;
    EXPECT_EQ(last.find('[') != std::string::npos, c.bar) << last;
    const std::string total = groupedDigits(c.total);
    EXPECT_NE(last.find(total + " of " + total + " " + c.unit), std::string::npos) << last;
    EXPECT_EQ(lines[3], std::string(lines[3].size(), ' '));
  }
}

// The rate in words that keep within its room at any speed: a billion steps a second and more are
// what an orbit diagram on a few dozen cores takes, and "1500.0 million" would not fit.
TEST(StepProgress, TheRateKeepsToItsRoomAtAnySpeed) {
  const struct {
    double rate;
    const char* text;
  } cases[] = {
      {912'345, "912,000"},         {85'300'000, "85.3 million"},   {999'940'000, "999.9 million"},
      {999'960'000, "1.0 billion"}, {1'500'000'000, "1.5 billion"}, {9.999e11, "999.9 billion"},
  };
  for (const auto& c : cases) EXPECT_EQ(stepRateText(c.rate), c.text) << c.rate;
}

// The many-file run's line is drawn as every progress line is: with no label and no rate, the
// bar and the files done of how many ("file" for one). Each file's drawing shows the count.
TEST(StepProgress, TheManyFileLineIsOneOfItsLines) {
  for (const std::size_t total : {1, 300}) {
    SCOPED_TRACE(total);
    StringOutput files;
    StringOutput steps;
    {
      ProgressLine line(&files, total);
      line.fileDone();
      StepProgress progress(&steps, total == 1 ? "file" : "files", RateShown::No);
      progress.show("", 1, total);
    }
    EXPECT_EQ(files.str(), steps.str());
    const std::vector<std::string> drawn = drawings(files.str());
    ASSERT_EQ(drawn.size(), 3u) << files.str();
    EXPECT_EQ(drawn[1], total == 1 ? "[" + std::string(30, '#') + "] 1 of 1 file"
                                   : "[" + std::string(30, '.') + "] 1 of 300 files");
  }
  ProgressLine nothing(nullptr, 2);
  nothing.fileDone();
  nothing.fileDone();
  nothing.clear();
}

}  // namespace
}  // namespace morv

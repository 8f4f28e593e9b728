/*
 * Runs the orbit subcommand through the batch front end and checks what a caller sees: exit
 * status, standard error and the PNG it writes. The tests share a fixture that lays down a key
 * file and puts it ahead of each test's own arguments. A picture goes either to a file in the
 * temporary directory or, with "-", to standard output, and is decoded or compared byte for byte.
 * Terminals are simulated by flags in the host setup, so progress and refusal can be tested
 * without a real one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/orbit_picture.h"
#include "support/batch_run.h"
#include "support/decoded_png.h"
#include "support/key_file_builder.h"
#include "support/key_sets.h"
#include "support/temp_dir.h"

namespace morv {
namespace {

using test::BatchRun;
using test::runBatch;

// GoogleTest builds a new fixture for each test, so a picture one test writes is not seen by the
// next.
class OrbitBatch : public ::testing::Test {
 protected:
  // dir is declared last but is still constructed before this body runs, so the write has a
  // directory to go to.
  OrbitBatch() { dir.write("keys.key", test::KeyFileBuilder(test::suggestedKeys()).text()); }

  std::string keyFile() const { return (dir.path() / "keys.key").string(); }
  std::string path(const std::string& name) const { return (dir.path() / name).string(); }

  // A small orbit run of the key file with these arguments after --keys.
  BatchRun orbit(std::vector<std::string> rest, const test::BatchHostSetup& setup = {}) {
    // The key file is given here, so a case that leaves out --sweep fails for the sweep and not
    // for missing keys.
    std::vector<std::string> args = {"orbit", "--keys", keyFile()};
    args.insert(args.end(), rest.begin(), rest.end());
    return runBatch(args, setup);
  }

  test::TempDir dir;
};

TEST_F(OrbitBatch, ThePictureIsTheDiagramInItsFrameAndAnyJobsGiveTheSameBytes) {
  const BatchRun run = orbit({"--sweep", "M=2..200", "--columns", "120", "--rows", "90", "--steps",
                              "2000", "--jobs", "1", path("m.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string bytes = dir.read("m.png");
  const test::DecodedPng png = test::decodePng(bytes);
  ASSERT_TRUE(png.valid);
  // One pixel for each column and row of the diagram; the margins come on top.
  EXPECT_EQ(png.width, 120u + kOrbitLeft + kOrbitRight);
  EXPECT_EQ(png.height, 90u + kOrbitTop + kOrbitBottom);
  EXPECT_FALSE(png.colourMapped);
  // Grey: ink inside the frame, and the frame's corner black.
  bool inked = false;
  // Every pixel inside the frame must be grey, but one darker than white is enough to count as
  // ink.
  for (int x = 0; x < 120; ++x) {
    for (int y = 0; y < 90; ++y) {
      const Rgb pixel = png.at(kOrbitLeft + x, kOrbitTop + y);
      EXPECT_TRUE(pixel.red == pixel.green && pixel.green == pixel.blue);
      inked = inked || pixel.red < 255;
    }
  }
  EXPECT_TRUE(inked);
  EXPECT_EQ(png.at(kOrbitLeft - 1, kOrbitTop - 1), (Rgb{0, 0, 0}));

  // The first run used one job and wrote a file. These write to standard output, so equal bytes
  // show that neither the number of jobs nor the destination changes the picture.
  for (const std::string jobs : {"3", "16"}) {
    const BatchRun again = orbit({"--sweep", "M=2..200", "--columns", "120", "--rows", "90",
                                  "--steps", "2000", "--jobs", jobs, "-"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(again.out == bytes) << jobs;
  }
}

TEST_F(OrbitBatch, TheDefaultsDrawTheHelpsExample) {
  // With no --columns or --rows the diagram is 800 by 600.
  const BatchRun run = orbit({"--sweep", "M=2..400", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  const test::DecodedPng png = test::decodePng(run.out);
  EXPECT_EQ(png.width, 800u + kOrbitLeft + kOrbitRight);
  EXPECT_EQ(png.height, 600u + kOrbitTop + kOrbitBottom);
}

TEST_F(OrbitBatch, OnATerminalTheProgressIsShownAndWipedAndThePictureIsTheSame) {
  test::BatchHostSetup terminal;
  terminal.errIsTerminal = true;
  // Neither --steps nor --skip is given, so the total below rests on their defaults: 16 columns of
  // 11,032 steps make 176,512.
  const std::vector<std::string> rest = {"--sweep", "R=20..60", "--columns", "16",
                                         "--rows",  "16",       "-"};
  const BatchRun shown = orbit(rest, terminal);
  ASSERT_EQ(shown.status, 0) << shown.err;
  // 16 columns of 32 warm-up steps, 1,000 skipped and 10,000 counted.
  EXPECT_NE(shown.err.find("] 176,512 of 176,512 steps"), std::string::npos) << shown.err;
  EXPECT_TRUE(shown.err.starts_with("\rorbit [")) << shown.err;
  // The line ends in a blank and a carriage return: the bar is overwritten and the cursor is back
  // at the start.
  EXPECT_TRUE(shown.err.ends_with(" \r")) << shown.err;
  EXPECT_TRUE(shown.out == orbit(rest).out);
}

TEST_F(OrbitBatch, ColumnsWhoseKeysOverflowAreAWarningAndThePictureIsWritten) {
  // The 16 columns include both ends, so they lie 1e300 / 15 apart, about 6.67e298. Column 6,
  // counted from 0, is at 4e299, and columns 6 to 15 are the ten that overflow. Blank columns
  // leave the status at 0.
  const BatchRun run =
      orbit({"--sweep", "D=0.01..1e300", "--columns", "16", "--rows", "16", path("d.png")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "morvathelin: warning: 10 columns are blank (the first at D 4e+299, the last at D "
            "1e+300): a step overflowed under their keys\n");
  EXPECT_TRUE(test::decodePng(dir.read("d.png")).valid);
}

TEST_F(OrbitBatch, BadArgumentsAreUsageErrorsThatSayWhatIsWrongAndWriteNothing) {
  const std::string out = path("out.png");
  // Each case has one mistake, and says is a piece of the expected message. Key names are
  // case-sensitive, and a trailing blank spoils a number. Both ends of -1e308..1e308 are finite,
  // but their distance, 2e308, is beyond the largest double, about 1.8e308. 15 columns is just
  // under the 16 that other tests use.
  const struct {
    std::vector<std::string> rest;
    std::string says;
  } cases[] = {
      {{"--sweep", "X=1..2", out}, "the swept key must be R, B, D or M"},
      {{"--sweep", "r=20..60", out}, "the swept key must be R, B, D or M"},
      {{"--sweep", "=20..60", out}, "the swept key must be R, B, D or M"},
      {{"--sweep", "R", out}, "the sweep must be KEY=FROM..TO with FROM below TO"},
      {{"--sweep", "R=20", out}, "the sweep must be KEY=FROM..TO"},
      {{"--sweep", "R=60..20", out}, "the sweep must be KEY=FROM..TO"},
      {{"--sweep", "R=20..20", out}, "the sweep must be KEY=FROM..TO"},
      {{"--sweep", "R=20..sixty", out}, "the sweep must be KEY=FROM..TO"},
      {{"--sweep", "R=20..inf", out}, "the sweep must be KEY=FROM..TO"},
      {{"--sweep", "R=20..60 ", out}, "the sweep must be KEY=FROM..TO"},
      {{"--sweep", "R=-1e308..1e308", out}, "the sweep must be KEY=FROM..TO"},
      {{"--sweep", "M=0..100", out}, "the sweep's M of 0 is below 1"},
      {{"--sweep", "M=-5..100", out}, "the sweep's M of -5 is below 1"},
      {{"--sweep", "M=2.5..100", out}, "M is swept over whole numbers"},
      {{"--sweep", "R=20..60", "--of", "y", out}, "--of must be x or d1"},
      {{"--sweep", "R=20..60", "--columns", "15", out}, "the columns must be a whole number"},
      {{"--sweep", "R=20..60", "--rows", "4001", out}, "the rows must be a whole number"},
      {{"--sweep", "R=20..60", "--steps", "0", out}, "the steps must be a whole number from 1"},
      {{"--sweep", "R=20..60", "--skip", "-1", out}, "the skipped steps must be a whole number"},
      {{"--sweep", "R=20..60", "--jobs", "0", out}, "the jobs must be a whole number"},
      {{out}, "--sweep"},
  };
  for (const auto& c : cases) {
    const BatchRun run = orbit(c.rest);
    EXPECT_EQ(run.status, 2) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with("\nTry 'morvathelin orbit --help' for more information.\n"))
        << run.err;
    // The cases share one output path, so a picture left by any of them would show here.
    EXPECT_FALSE(std::filesystem::exists(out)) << c.says;
  }
}

TEST_F(OrbitBatch, APictureIsNotWrittenToATerminal) {
  test::BatchHostSetup terminal;
  terminal.outIsTerminal = true;
  const BatchRun run = orbit({"--sweep", "R=20..60", "-"}, terminal);
  // The arguments are valid, so this is status 1 and not the 2 of a usage error.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("terminal"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace morv

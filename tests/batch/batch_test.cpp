#include "batch/batch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_arguments.h"
#include "batch/subcommands.h"
#include "batch/warmed_up_keys.h"
#include "generator/cycle_search.h"
#include "generator/negative_check.h"
#include "support/batch_run.h"
#include "support/file_probes.h"
#include "support/key_file_builder.h"
#include "support/key_sets.h"
#include "support/pipe_writer.h"
#include "support/temp_dir.h"
#include "support/vectors.h"
#include "text/number_text.h"
#include "text/report_numbers.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

using test::allNamesIn;
using test::BatchRun;
using test::runBatch;

// A failure is one line on standard error, nothing on standard output, status 1.
::testing::AssertionResult failedWithOneLine(const BatchRun& r, const std::string& line) {
  // The whole of standard error is compared, so an extra warning or a second line fails the check
  // just as a wrong message does.
  if (r.status == 1 && r.out.empty() && r.err == "morvathelin: " + line + "\n") {
    return ::testing::AssertionSuccess();
  }
  // Standard output is reported by its size alone, because it may be a whole ciphertext or
  // decrypted file.
  return ::testing::AssertionFailure()
         << "status " << r.status << ", out of " << r.out.size() << " bytes, err: " << r.err;
}

// MORV_VECTORS must be defined by the build and name the vectors directory. The tests add a slash
// and a file name to it, so it needs no slash at its end.
const std::string kVectors = MORV_VECTORS;

const std::string kModulusBelow1 =
    "is below 1, where the generator folds every value to 0 or -1: its stream stands still, so a "
    "file would be scrambled by nothing or lose every bit";

// What the last vector's keys do to one bit of its plaintext.
constexpr const char* kBitLost =
    "1 of 32,000 bits would meet a flip value above 1 (a fold of Y to M or more with these keys) "
    "and decrypt as 0 (--force encrypts it anyway)";
constexpr const char* kBitLostWarning =
    "1 of 32,000 bits met a flip value above 1 (a fold of Y to M or more with these keys) and "
    "decrypt as 0\n";

// The counts are grouped for the eye; the summary row below them is the screen's, to the blank.
TEST(BatchCheck, ReportsCountsAndTheSummaryRowOfTheScreen) {
  const BatchRun errors =
      runBatch({"check", "--keys", kVectors + "/v5_m1e15_py8.key", "--iterations", "60000"});
  EXPECT_EQ(errors.status, 0) << errors.err;
  EXPECT_EQ(errors.out,
            "Iterations: 60,000\nErrors: X 0 Y 3 Z 6\n"
            "There Were 9  In 60000  Iterations, Or 0.0150%\n");
  const BatchRun none =
      runBatch({"check", "--iterations", "0", "--keys", kVectors + "/v2_b17_py7.key"});
  EXPECT_EQ(none.out,
            "Iterations: 0\nErrors: X 0 Y 0 Z 0\nThere Were No Errors In 0  Iterations\n");
}

// A long check shows on a terminal how far it has come, and wipes the line at its end; taken in
// rounds, the iterations count what one run of as many counts.
TEST(BatchCheck, OnATerminalTheProgressIsShownAndTheCountsAreThoseOfOneRun) {
  const std::string keyFile = kVectors + "/v5_m1e15_py8.key";
  const std::uint64_t iterations = 2 * kCycleReportSteps + 5;
  test::BatchHostSetup terminal;
  terminal.errIsTerminal = true;
  const BatchRun r =
      runBatch({"check", "--keys", keyFile, "--iterations", std::to_string(iterations)}, terminal);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("\rcheck [#"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("] 8,388,613 of 8,388,613 iterations"), std::string::npos) << r.err;
  const std::size_t wipe = r.err.rfind('\r', r.err.size() - 2);
  ASSERT_NE(wipe, std::string::npos);
  EXPECT_EQ(r.err.substr(wipe + 1), std::string(r.err.size() - wipe - 2, ' ') + "\r");

  const std::unique_ptr<WarmedUpKeys> loaded = loadWarmedUpKeys(keyFile);
  NegativeStreamCounts counts;
  checkIterations(loaded->generator, counts, iterations);
  ASSERT_GT(counts.total(), 0);
  std::string summary = summaryRowText(counts);
  summary.erase(summary.find_last_not_of(' ') + 1);
  EXPECT_EQ(r.out, "Iterations: 8,388,613\nErrors: X " + numberTextBare(counts.errorsX()) + " Y " +
                       numberTextBare(counts.errorsY()) + " Z " + numberTextBare(counts.errorsZ()) +
                       "\n" + summary + "\n");
  // Not on a terminal, standard error stays empty.
  EXPECT_EQ(runBatch({"check", "--keys", keyFile, "--iterations", std::to_string(iterations)}).err,
            "");
}

// The file is named, and where a key's value is the cause, the key and its line too, but not the
// value of a secret key (Block Size is none); the menu's own screens show these failures without
// the key.
TEST(BatchCheck, KeyFilesThatCannotBeUsedAreOneLineNamingTheFileAndTheKey) {
  test::TempDir dir;
  const test::KeyFileBuilder suggested(test::suggestedKeys());
  dir.write("huge.key", suggested.text() + std::string(70'000, ' '));
  dir.write("beyond.key",
            test::KeyFileBuilder(test::suggestedKeys()).item(test::KeyLine::X, "1D400").text());
  const auto withKeys = [&](const char* name, auto change) {
    KeySet keys = test::suggestedKeys();
    change(keys);
    dir.write(name, test::KeyFileBuilder(keys).text());
  };
  withKeys("zero.key", [](KeySet& k) { k.M = 0; });
  withKeys("negative.key", [](KeySet& k) { k.M = -1; });
  withKeys("fraction.key", [](KeySet& k) { k.M = .999; });
  withKeys("big.key", [](KeySet& k) { k.BlockSize = 2000; });
  withKeys("bigger.key", [](KeySet& k) { k.BlockSize = 5000; });
  withKeys("begin.key", [](KeySet& k) { k.Begin = 40000; });
  withKeys("wild.key", [](KeySet& k) { k.D = 1e300; });
  // Without a warm-up step M = 0 would meet its first division in the check itself.
  withKeys("late.key", [](KeySet& k) {
    k.M = 0;
    k.Begin = -100;
  });
  const struct {
    std::string file;
    std::string message;
  } cases[] = {{"missing.key", "No such file or directory"},
               {"huge.key", "File too large for a key file (over 65536 bytes)"},
               {"beyond.key", "key X (line 7): beyond the range of a double: Overflow"},
               {"zero.key", "key M (line 2) " + kModulusBelow1},
               {"negative.key", "key M (line 2) " + kModulusBelow1},
               {"fraction.key", "key M (line 2) " + kModulusBelow1},
               {"late.key", "key M (line 2) " + kModulusBelow1},
               {"big.key", "Block Size 2000 (line 11): Subscript out of range"},
               {"bigger.key", "Block Size 5000 (line 11): Overflow"},
               {"begin.key",
                "Begin (line 10): the warm-up of Begin + 31 steps does not fit 16 bits: Overflow"},
               {"wild.key", "generator keys M, O, R, B, D, X, Y and Z: Overflow"}};
  for (const auto& c : cases) {
    const std::string keyFile = (dir.path() / c.file).string();
    EXPECT_TRUE(failedWithOneLine(runBatch({"check", "--keys", keyFile, "--iterations", "5"}),
                                  keyFile + ": " + c.message))
        << c.file;
  }
}

// A file that is not a key file says where and why; a key file laid out as the program writes it
// loads from a file or a pipe, with CR LF or LF line ends.
TEST(BatchCheck, BrokenKeyFilesSayWhereAndWhy) {
  test::TempDir dir;
  const auto at = [&](const char* name) { return (dir.path() / name).string(); };
  const test::KeyFileBuilder suggested(test::suggestedKeys(), "suggested keys");
  std::string bare = "suggested keys, without labels\r\n";
  for (const char* value :
       {"1000003", "10", "28", "2.6667", ".01", "500000", "1000", "10", "1", "16", "Y", "8"}) {
    bare += std::string(value) + "\r\n";
  }
  const std::string m =
      "has no label and comma before its value; expected a label and a value such as "
      "\"Key   M     = \",1000003";
  std::string lineFeeds = suggested.text();
  for (std::size_t cr; (cr = lineFeeds.find("\r\n")) != std::string::npos;) lineFeeds.erase(cr, 1);
  // The M line in a hand's own spelling: a bare label and blanks around the value.
  std::string spaced = suggested.text();
  const std::size_t mLine = spaced.find("\r\n") + 2;
  spaced.replace(mLine, spaced.find("\r\n", mLine) - mLine, " Key M,  1000003  ");
  const struct {
    std::string file;
    std::string bytes;
    std::string message;  // after the file's name; empty: it loads
  } cases[] = {
      {"notes.txt", "Shopping list\r\nhello\r\nbread, milk\r\n",
       "not a key file: line 2 (key M) " + m},
      {"bare.key", bare, "not a key file: line 2 (key M) " + m},
      {"short.key", test::KeyFileBuilder(test::suggestedKeys()).endAfter(11).text(),
       "not a key file: line 13 (Bits) is missing; expected a label and a value such as "
       "\"Bits 7/8    = \",\"8\""},
      {"word.key",
       test::KeyFileBuilder(test::suggestedKeys()).item(test::KeyLine::D, "small").text(),
       "not a key file: line 6 (key D) holds no single number as its value; expected a label and "
       "a value such as \"Key   D     = \",.01"},
      // The value of a secret key is not shown, however the line is spoiled.
      {"junk.key",
       test::KeyFileBuilder(test::suggestedKeys()).item(test::KeyLine::X, "734251;junk").text(),
       "not a key file: line 7 (key X) holds no single number as its value; expected a label and "
       "a value such as \"Key   X     = \",500000"},
      {"two.key",
       test::KeyFileBuilder(test::suggestedKeys())
           .item(test::KeyLine::Printable, "\"Y\",\"N\"")
           .text(),
       "not a key file: line 12 (Printable) holds no single text as its value; expected a label "
       "and a value such as \"Printable   = \",\"Y\""},
      {"longer.key", suggested.text() + "\r\nmore\r\n",
       "not a key file: line 15 is not blank; nothing may follow the 13 lines of a key file"},
      {"empty.key", "", "not a key file: it is empty"},
      {"picture.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
       "not a key file: line 2 (key M) " + m},
      {"lf.key", lineFeeds, ""},
      {"spaced.key", spaced, ""},
  };
  for (const auto& c : cases) dir.write(c.file, c.bytes);
  const auto checked = [&](const std::string& keyFile) {
    return runBatch({"check", "--keys", keyFile, "--iterations", "5"});
  };
  for (const auto& c : cases) {
    const BatchRun r = checked(at(c.file.c_str()));
    if (c.message.empty()) {
      EXPECT_EQ(r.status, 0) << c.file << ": " << r.err;
    } else {
      EXPECT_TRUE(failedWithOneLine(r, at(c.file.c_str()) + ": " + c.message)) << c.file;
    }
  }
  fs::create_directory(dir.path() / "folder.key");
  EXPECT_TRUE(failedWithOneLine(checked(at("folder.key")), at("folder.key") + ": is a directory"));
  ASSERT_EQ(::mkfifo(at("pipe.key").c_str(), 0600), 0);
  {
    test::PipeWriter writer(at("pipe.key"), "hello\nworld\n");
    EXPECT_TRUE(failedWithOneLine(checked(at("pipe.key")),
                                  at("pipe.key") + ": not a key file: line 2 (key M) " + m));
  }
  {
    test::PipeWriter writer(at("pipe.key"), suggested.text());
    const BatchRun piped = checked(at("pipe.key"));
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, checked(at("lf.key")).out);
  }
}

// Every subcommand's bad arguments: the problem, a line naming the help, status 2, and nothing
// read or written.
TEST(BatchArguments, UsageErrorsOfEverySubcommandAreTwoLinesAndStatus2) {
  const std::string k = kVectors + "/v1_b16_py8.key";
  const struct {
    std::vector<std::string> args;
    std::string reason;
    std::string help;  // the command whose help the second line names
  } cases[] = {
      {{}, "no subcommand", ""},
      {{"crack"}, "unknown subcommand 'crack'", ""},
      {{"--keys"}, "unknown subcommand '--keys'", ""},
      {{"help", "crack"}, "unknown subcommand 'crack'", ""},
      {{"help", "check", "info"}, "unknown argument 'info'", "help"},
      {{"check"}, "check needs --keys", "check"},
      {{"check", "--keys", k}, "check needs --iterations", "check"},
      {{"check", "--keys", k, "--iterations", "-1"},
       "the iterations must be a whole number of 0 or more, not '-1'",
       "check"},
      {{"check", "--keys", k, "--iterations=12x"},
       "the iterations must be a whole number of 0 or more, not '12x'",
       "check"},
      {{"check", "--keys", k, "--iterations"}, "'--iterations' needs a value", "check"},
      {{"check", "--keys", "--iterations", "5"}, "'--keys' needs a value", "check"},
      {{"check", "-k", "--iterations", "5"}, "'-k' needs a value", "check"},
      {{"check", "--iterations", "1", "-k"}, "'-k' needs a value", "check"},
      {{"check", "--keys", k, "--iterations", "1", "-v"}, "unknown argument '-v'", "check"},
      {{"check", "--keys", k, "--iterations", "1", "--verbose=2"},
       "unknown argument '--verbose'",
       "check"},
      {{"check", "--keys", k, "--iterations", "1", "extra"}, "unknown argument 'extra'", "check"},
      {{"check", "--keys", k, "--keys", k, "--iterations", "1"},
       "'--keys' is given twice",
       "check"},
      {{"check", "-k", k, "--keys=" + k, "--iterations", "1"}, "'--keys' is given twice", "check"},
      {{"check", "--keys", "", "--iterations", "1"},
       "the file name given for '--keys' is empty",
       "check"},
      {{"check", "--keys=", "--iterations", "1"},
       "the file name given for '--keys' is empty",
       "check"},
      {{"encrypt", "in", "out"}, "encrypt needs --keys", "encrypt"},
      {{"encrypt", "--keys", k, "in"}, "encrypt needs INPUT OUTPUT", "encrypt"},
      {{"encrypt", "-k", k, "--", "in"}, "encrypt needs INPUT OUTPUT", "encrypt"},
      {{"encrypt", "--keys", k, "in", "out", "more"}, "unknown argument 'more'", "encrypt"},
      {{"encrypt", "-k", k, "--", "--pad", "in", "out"}, "unknown argument 'out'", "encrypt"},
      {{"encrypt", "--keys", k, "-f", "--force", "in", "out"},
       "'--force' is given twice",
       "encrypt"},
      {{"encrypt", "-k", k, "-pf", "in", "out"}, "unknown argument '-p'", "encrypt"},
      {{"encrypt", "-k", k, "--force=yes", "in", "out"}, "'--force' takes no value", "encrypt"},
      {{"encrypt", "--keys", k, "--pad", "--pad", "in", "out"},
       "'--pad' is given twice",
       "encrypt"},
      {{"encrypt", "--keys", k, "--pad=yes", "in", "out"}, "'--pad' takes no value", "encrypt"},
      {{"encrypt", "--keys", k, "--message", "--pad", "in", "out"},
       "'--message' needs a value",
       "encrypt"},
      {{"encrypt", "--keys", k, "--message", "two\nlines", "in", "out"},
       "the message must be one line",
       "encrypt"},
      {{"encrypt", "--keys", k, "--message=cr\r", "in", "out"},
       "the message must be one line",
       "encrypt"},
      {{"encrypt", "--keys", k, "", "out"}, "the name given for INPUT is empty", "encrypt"},
      {{"encrypt", "--keys", k, "in", ""}, "the name given for OUTPUT is empty", "encrypt"},
      {{"decrypt", "--keys", k, "in"}, "decrypt needs INPUT OUTPUT", "decrypt"},
      {{"decrypt", "--keys", k, "--pad", "in", "out"}, "unknown argument '--pad'", "decrypt"},
      {{"decrypt", "--force", "--keys", k, "-f", "in", "out"}, "'-f' is given twice", "decrypt"},
      {{"decrypt", "--keys", "", "in", "out"},
       "the file name given for '--keys' is empty",
       "decrypt"},
      // The many-file forms, and their options where they do not belong.
      {{"encrypt", "--keys", k, "--out-dir", "o"}, "encrypt needs FILE...", "encrypt"},
      {{"decrypt", "-o", "o", "f"}, "decrypt needs --keys", "decrypt"},
      {{"encrypt", "--keys", k, "--out-dir", "", "f"},
       "the file name given for '--out-dir' is empty",
       "encrypt"},
      {{"decrypt", "--keys", k, "--out-dir", "o", "f", ""},
       "the name given for FILE is empty",
       "decrypt"},
      {{"encrypt", "--keys", k, "--out-dir", "o", "--jobs", "0", "f"},
       "the jobs must be a whole number from 1 to 1024, not '0'",
       "encrypt"},
      {{"decrypt", "--keys", k, "-o", "o", "-j1025", "f"},
       "the jobs must be a whole number from 1 to 1024, not '1025'",
       "decrypt"},
      {{"encrypt", "--keys", k, "--out-dir", "o", "--jobs", "2x", "f"},
       "the jobs must be a whole number from 1 to 1024, not '2x'",
       "encrypt"},
      {{"encrypt", "--keys", k, "--out-dir", "o", "--message", "--jobs", "2", "f"},
       "'--message' needs a value",
       "encrypt"},
      {{"encrypt", "--keys", k, "--out-dir", "o", "f", "-"},
       "standard input cannot be one of the files of --out-dir",
       "encrypt"},
      {{"encrypt", "--keys", k, "--jobs", "2", "in", "out"},
       "'--jobs' is used only with --out-dir",
       "encrypt"},
      {{"info"}, "info needs FILE...", "info"},
      {{"info", "--keys", k, "f"}, "unknown argument '--keys'", "info"},
      {{"info", "--json", "--json", "f"}, "'--json' is given twice", "info"},
      // The subcommands that draw the generator's values share the same rules.
      {{"stream", "--keys", k, "--keys", k, "--count", "1", "-"},
       "'--keys' is given twice",
       "stream"},
      {{"plot", "--keys", "", "--section", "1", "--values", "1", "out.png"},
       "the file name given for '--keys' is empty",
       "plot"},
  };
  for (const auto& c : cases) {
    const BatchRun r = runBatch(c.args, "input that must not be read");
    EXPECT_EQ(r.status, 2) << c.reason;
    EXPECT_TRUE(r.out.empty()) << c.reason;
    const std::string help = c.help.empty() ? "morvathelin" : "morvathelin " + c.help;
    EXPECT_EQ(r.err,
              "morvathelin: " + c.reason + "\nTry '" + help + " --help' for more information.\n");
  }
}

// A shell's words: apart at blanks, with '...' quoting, up to a pipe.
std::vector<std::string> shellWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  bool inWord = false;
  for (const char c : line) {
    if (c == '\'') {
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  // An example may pipe its output into another program: the words are the ones before the pipe.
  words.erase(std::find(words.begin(), words.end(), "|"), words.end());
  return words;
}

// Each subcommand's help, however asked for: its usage, its options with their short forms, and
// an example that the subcommand takes; on standard output, status 0, in 79 columns.
TEST(BatchArguments, EverySubcommandHasHelpWithAnExampleItTakes) {
  // The list comes from the program itself, so a subcommand added to it is tested here without a
  // change, and must have a help text in this layout.
  for (const SubcommandSpec& subcommand : subcommands()) {
    const std::string name(subcommand.command.name);
    SCOPED_TRACE(name);
    const BatchRun asked = runBatch({name, "--help"});
    EXPECT_EQ(asked.status, 0);
    EXPECT_EQ(asked.err, "");
    EXPECT_TRUE(asked.out.starts_with("Usage: morvathelin " + name + " ")) << asked.out;
    // A request for help wins over other mistakes on the line: the unknown option "--bogus" before
    // "-h" and the stray "x" after it do not turn the run into a usage error.
    for (const std::vector<std::string>& other :
         {std::vector<std::string>{name, "-h"}, {"help", name}, {name, "--bogus", "-h", "x"}}) {
      const BatchRun again = runBatch(other);
      EXPECT_EQ(again.status, 0);
      EXPECT_EQ(again.out, asked.out);
    }
    std::istringstream lines(asked.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
    for (const OptionSpec& option : subcommand.command.options) {
      // An option without a short form has four blanks in place of the four characters of, say,
      // "-k, ", so that the long names line up in one column.
      const std::string tag = (option.shortName != 0 ? std::string("-") + option.shortName + ", "
                                                     : std::string("    ")) +
                              std::string(option.name);
      // The line end in front ties the match to the start of a help line, and the blank behind it
      // keeps one option from being found as the beginning of a longer one.
      EXPECT_NE(asked.out.find("\n  " + tag + " "), std::string::npos) << tag;
    }
    // The match starts at the line end before "Example:". That line end, the eight characters of
    // the word with its colon and the next line end make 10, so example + 11 falls on the second
    // blank of the indent; shellWords skips it. The text taken runs up to the next line end, so an
    // example must fit on one line.
    const std::size_t example = asked.out.find("\nExample:\n  morvathelin " + name + " ");
    ASSERT_NE(example, std::string::npos);
    std::vector<std::string> words = shellWords(
        asked.out.substr(example + 11, asked.out.find('\n', example + 11) - example - 11));
    // The arguments start with the subcommand, without the program's name.
    words.erase(words.begin());
    try {
      // The example is only parsed and not run, so the files it names do not have to exist.
      parseSubcommandArguments(words);
    } catch (const UsageError& error) {
      // Adds a failure without leaving the loop, so the remaining subcommands are still checked.
      ADD_FAILURE() << "the example is refused: " << error.what;
    }
    const BatchRun program = runBatch({"help"});
    EXPECT_EQ(program.status, 0);
    EXPECT_NE(program.out.find("\n  " + name + " "), std::string::npos);
  }
}

// The usual spellings of options all give the same run: "--opt value", "--opt=value", the short
// form with its value apart or attached, in any order; "--" makes what follows names.
TEST(BatchArguments, OptionsTakeEveryUsualSpelling) {
  const std::string k = kVectors + "/v1_b16_py8.key";
  const BatchRun first = runBatch({"check", "--keys", k, "--iterations", "600"});
  ASSERT_EQ(first.status, 0) << first.err;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"check", "--keys=" + k, "--iterations=600"},
                                             {"check", "-k", k, "--iterations", "600"},
                                             {"check", "--iterations", "600", "-k" + k}}) {
    const BatchRun again = runBatch(args);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, first.out);
  }
  // After "--" an option's name is the name of a file.
  EXPECT_TRUE(failedWithOneLine(runBatch({"encrypt", "-k", k, "--", "--pad", "-"}),
                                "--pad: No such file or directory"));
  test::TempDir dir;
  dir.write("letter.txt", "A short letter.\r\n");
  const std::string letter = (dir.path() / "letter.txt").string();
  const std::string sealed = (dir.path() / "sealed").string();
  fs::create_directory(sealed);
  const BatchRun many = runBatch({"encrypt", "-k", k, "-o", sealed, "-j2", "--message=hi", letter});
  EXPECT_EQ(many.status, 0) << many.err;
  const BatchRun replaced =
      runBatch({"encrypt", "-wk", k, "--out-dir=" + sealed, "--jobs=1", "--", letter});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  // The one-file forms take --overwrite as well.
  const BatchRun opened =
      runBatch({"decrypt", "-wk", k, (dir.path() / "sealed/letter.txt.enc").string(),
                (dir.path() / "back.txt").string()});
  EXPECT_EQ(opened.status, 0) << opened.err;
  EXPECT_TRUE(dir.read("back.txt").starts_with("A short letter.\r\n"));
}

// An output that takes nothing, as standard output on a full disk or a closed pipe, and keeps no
// error number.
class RefusingOutput final : public TextOutput {
 protected:
  bool put(std::string_view) override { return false; }
};

TEST(BatchOutput, StandardOutputThatCannotBeWrittenIsStatus1ForEverySubcommand) {
  const std::string k = kVectors + "/v1_b16_py8.key";
  const std::vector<std::vector<std::string>> commands = {
      {"check", "--keys", k, "--iterations", "10"},
      {"encrypt", "--keys", k, kVectors + "/v1_b16_py8.plain", "-"},
      {"decrypt", "--keys", k, kVectors + "/v1_b16_py8.enc", "-"},
      {"draws", "--keys", k, "--of", "x", "--count", "10"}};
  for (const auto& args : commands) {
    RefusingOutput out;
    StringOutput err;
    StringInput in;
    EXPECT_EQ(RunBatch(args, in, out, err), 1) << args[0];
    EXPECT_EQ(err.str(), "morvathelin: standard output: write error\n") << args[0];
  }
}

// Binary bytes bound for a terminal would land raw on the user's screen, escape codes and all: a
// binary encrypted file is refused there unless forced, a picture always. What the terminal would
// not show (a file, a pipe) is written as ever, and so is the hexadecimal text of printable keys
// and a decrypted plaintext, the text the user asked to see.
TEST(BatchOutput, BinaryDataIsNotWrittenToATerminal) {
  const std::string binary = kVectors + "/v3_b100_pn8.key";
  const std::string printable = kVectors + "/v1_b16_py8.key";
  // 300 bytes fill the blocks of 100: no random character, so every run writes the same bytes.
  const std::string plaintext = kVectors + "/v3_b100_pn8.plain";
  const std::string refusal =
      "refusing to write binary data to a terminal; give an output file or a redirection";
  test::TempDir dir;
  const std::string file = (dir.path() / "sealed.enc").string();
  test::BatchHostSetup terminal;
  terminal.outIsTerminal = true;
  terminal.input = "plaintext typed at the terminal";

  const BatchRun refused = runBatch({"encrypt", "-k", binary, plaintext, "-"}, terminal);
  EXPECT_TRUE(failedWithOneLine(refused, refusal + " (--force writes it anyway)"));
  EXPECT_TRUE(failedWithOneLine(runBatch({"encrypt", "-k", binary, "-", "-"}, terminal),
                                refusal + " (--force writes it anyway)"));
  const BatchRun piped = runBatch({"encrypt", "-k", binary, plaintext, "-"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  const BatchRun forced = runBatch({"encrypt", "-fk", binary, plaintext, "-"}, terminal);
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_TRUE(forced.out == piped.out);
  const BatchRun toFile = runBatch({"encrypt", "-k", binary, plaintext, file}, terminal);
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_TRUE(dir.read("sealed.enc") == piped.out);
  const std::vector<std::string> hexadecimal = {"encrypt", "-k", printable,
                                                kVectors + "/v1_b16_py8.plain", "-"};
  const BatchRun text = runBatch(hexadecimal, terminal);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, runBatch(hexadecimal).out);
  const BatchRun decrypted = runBatch({"decrypt", "-k", binary, file, "-"}, terminal);
  EXPECT_EQ(decrypted.status, 0) << decrypted.err;
  EXPECT_EQ(decrypted.out.size(), 300u);

  const BatchRun picture =
      runBatch({"plot", "-k", printable, "--section", "1", "--values", "10", "-"}, terminal);
  EXPECT_TRUE(failedWithOneLine(picture, refusal));
  const BatchRun forcedPicture = runBatch(
      {"plot", "-k", printable, "--section", "1", "--values", "10", "--force", "-"}, terminal);
  EXPECT_EQ(forcedPicture.status, 2);
  EXPECT_TRUE(runBatch({"plot", "-k", printable, "--section", "1", "--values", "10", "-"})
                  .out.starts_with("\x89PNG"));
}

// Every known answer, between files and through standard input and output: the encrypted file
// from its key file, plaintext and message (none of the vectors enciphers a random character),
// and the decrypted file from the encrypted one.
TEST(BatchCipher, EveryVectorToTheByteFromFilesAndStandardStreams) {
  auto set = test::loadVectors();
  for (test::Vector* v : set.all()) {
    SCOPED_TRACE(v->name());
    v->ignore({"blocks_enciphered", "check", "decrypt_blocks", "decrypt_equals_enciphered",
               "decrypt_starts_with_plaintext", "enciphered_text_is_plain_plus", "keys", "keys_hex",
               "plaintext_bytes", "stream_int_paged", "stream_raw", "tail_fill_values",
               "warm_up_steps"});
    test::TempDir dir;
    dir.write("k.key", v->file(".key"));
    dir.write("in.plain", v->file(".plain"));
    dir.write("in.enc", v->file(".enc"));
    const std::string key = (dir.path() / "k.key").string();
    const std::string message = v->text("message");
    std::vector<std::string> encrypt = {"encrypt", "--keys", key};
    if (!message.empty()) encrypt.insert(encrypt.end(), {"--message", message});
    const std::string input = (dir.path() / "in.plain").string();
    const std::vector<std::string> files = {input, (dir.path() / "out.enc")};
    // Only the last vector's keys fold Y to M or more, which loses a bit: the file is refused,
    // and written with a warning given --force.
    std::string warning;
    if (v->name() == "v5_m1e15_py8") {
      std::vector<std::string> unforced = encrypt;
      unforced.insert(unforced.end(), files.begin(), files.end());
      EXPECT_TRUE(failedWithOneLine(runBatch(unforced), input + ": " + kBitLost));
      EXPECT_FALSE(fs::exists(dir.path() / "out.enc"));
      encrypt.push_back("--force");
      warning = "morvathelin: warning: " + input + ": " + kBitLostWarning;
    }
    std::vector<std::string> toFile = encrypt;
    toFile.insert(toFile.end(), files.begin(), files.end());
    const BatchRun file = runBatch(toFile);
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(file.err, warning);
    EXPECT_TRUE(dir.read("out.enc") == v->file(".enc"));
    encrypt.insert(encrypt.end(), {"-", "-"});
    const BatchRun piped = runBatch(encrypt, v->file(".plain"));
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.out == v->file(".enc"));

    const BatchRun decrypted = runBatch({"decrypt", "--keys", key, (dir.path() / "in.enc").string(),
                                         (dir.path() / "out.dec").string()});
    EXPECT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(decrypted.err, "");
    EXPECT_TRUE(dir.read("out.dec") == v->file(".dec"));
    const BatchRun decryptedPipe = runBatch({"decrypt", "--keys", key, "-", "-"}, v->file(".enc"));
    EXPECT_TRUE(decryptedPipe.out == v->file(".dec"));
    EXPECT_EQ(allNamesIn(dir.path()),
              (std::vector<std::string>{"in.enc", "in.plain", "k.key", "out.dec", "out.enc"}));
  }
}

// An encryption that loses bits is refused, in both forms, unless forced: it would pass for one
// that keeps them. Keys that lose every bit never get that far (the modulus of 1 at the edge is
// taken).
TEST(BatchCipher, EncryptionsThatLoseBitsAreRefusedUnlessForced) {
  test::TempDir dir;
  const auto at = [&](const std::string& name) { return (dir.path() / name).string(); };
  const std::string key = kVectors + "/v5_m1e15_py8.key";
  const std::string plain = kVectors + "/v5_m1e15_py8.plain";
  dir.write("short.txt", "a few bytes");  // too short to meet the flip value of 2

  const BatchRun many =
      runBatch({"encrypt", "-k", key, "-o", dir.path().string(), plain, at("short.txt")});
  EXPECT_EQ(many.status, 1);
  EXPECT_EQ(many.err, "morvathelin: " + plain + ": " + kBitLost +
                          "\nmorvathelin: 1 of 2 files encrypted, 1 failed\n");
  EXPECT_FALSE(fs::exists(at("v5_m1e15_py8.plain.enc")));
  EXPECT_TRUE(fs::exists(at("short.txt.enc")));
  const BatchRun forced =
      runBatch({"encrypt", "-f", "-w", "-k", key, "-o", dir.path().string(), plain});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.err, "morvathelin: warning: " + plain + ": " + kBitLostWarning);
  EXPECT_TRUE(fs::exists(at("v5_m1e15_py8.plain.enc")));
  std::ifstream plainIn(plain, std::ios::binary);
  const std::string plaintext(std::istreambuf_iterator<char>(plainIn), {});
  EXPECT_TRUE(failedWithOneLine(runBatch({"encrypt", "-k", key, "-", "-"}, plaintext),
                                std::string("standard input: ") + kBitLost));

  // M = -1 folds every value to 0 or -1: each flip value is 2, and every bit would be lost.
  for (const double modulus : {-1.0, 1.0}) {
    SCOPED_TRACE(modulus);
    KeySet keys = test::suggestedKeys();
    keys.M = modulus;
    dir.write("m.key", test::KeyFileBuilder(keys).text());
    const BatchRun r = runBatch({"encrypt", "-w", "-k", at("m.key"), at("short.txt"), at("m.enc")});
    if (modulus < 1) {
      EXPECT_TRUE(failedWithOneLine(r, at("m.key") + ": key M (line 2) " + kModulusBelow1));
      EXPECT_FALSE(fs::exists(at("m.enc")));
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
    }
  }
}

// The pad text goes around the plaintext and comes back with it: a prefix of 10 to 77 pad
// characters, CR LF CR LF, the plaintext, CR LF CR LF, a suffix, then the last block's completion.
TEST(BatchCipher, PadTextRoundTrip) {
  const std::string k = kVectors + "/v1_b16_py8.key";
  const std::string plain = "A short letter.\r\n";
  const BatchRun encrypted = runBatch({"encrypt", "--keys", k, "--pad", "-", "-"}, plain);
  ASSERT_EQ(encrypted.status, 0) << encrypted.err;
  const BatchRun decrypted = runBatch({"decrypt", "--keys", k, "-", "-"}, encrypted.out);
  ASSERT_EQ(decrypted.status, 0) << decrypted.err;
  const std::string& text = decrypted.out;
  // The position found is the length of the prefix. The prefix may hold no control characters, as
  // checked below, so no earlier CR LF can be mistaken for the separator.
  const std::size_t at = text.find("\r\n\r\n" + plain + "\r\n\r\n");
  ASSERT_NE(at, std::string::npos) << text;
  // The length of the pad and its characters vary, so the test checks their ranges and not a fixed
  // text.
  EXPECT_GE(at, 10u);
  EXPECT_LE(at, 77u);
  EXPECT_TRUE(std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at),
                          [](char c) { return c >= 32 && c <= 125; }));
  EXPECT_EQ(text.size() % 16, 0u);
  // The 8 is for the two separators of four bytes each, the 10 for the shortest suffix. With the
  // shortest prefix that is 10 + 8 + 17 + 10 = 45 bytes, which whole blocks of 16 raise to 48.
  EXPECT_GE(text.size(), at + 8 + plain.size() + 10);
}

TEST(BatchCipher, AFileWithoutAHeaderIsDecryptedOnlyWithForce) {
  test::TempDir dir;
  const std::string k = kVectors + "/v1_b16_py8.key";
  // Printable digits of 33 blocks' worth, but no header above them.
  dir.write("bare.txt", std::string(33 * 32 + 5, 'A'));
  const std::string bare = (dir.path() / "bare.txt").string();
  const std::string out = (dir.path() / "out.dec").string();
  EXPECT_TRUE(failedWithOneLine(
      runBatch({"decrypt", "--keys", k, bare, out}),
      bare + ": no valid header, so probably not an encrypted file of this program (--force "
             "decrypts it anyway)"));
  // The refusal comes without an output file, not even an empty one.
  EXPECT_EQ(allNamesIn(dir.path()), std::vector<std::string>{"bare.txt"});
  // "-fw" joins --force and --overwrite in one word.
  const BatchRun forced = runBatch({"decrypt", "--keys", k, "-fw", bare, out});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(dir.read("out.dec").size(), 33u * 16);
}

// What cannot be encrypted or decrypted is refused before anything is written: one line, status
// 1, no output file and no temporary file beside it.
TEST(BatchCipher, RefusalsAreOneLineAndLeaveNoFile) {
  test::TempDir dir;
  const std::string k8 = kVectors + "/v1_b16_py8.key";
  const std::string k7 = kVectors + "/v2_b17_py7.key";
  KeySet fractional = test::suggestedKeys();
  fractional.BlockSize = 16.5;
  dir.write("half.key", test::KeyFileBuilder(fractional).text());
  dir.write("big.txt", std::string(10'001, 'x'));
  dir.write("high.txt", "caf\xC3\xA9");
  dir.write("ok.txt", "fine");
  dir.write("ok.enc", "whatever");
  const auto at = [&](const char* name) { return (dir.path() / name).string(); };
  const std::string half = at("half.key");
  const std::string out = at("out");
  const std::string halfProblem =
      half + ": Block Size 16.5 is not a whole number of bytes from 1 to 1023";
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"encrypt", "--keys", k8, at("none.txt"), out},
       at("none.txt") + ": No such file or directory"},
      {{"decrypt", "--keys", k8, at("none.enc"), out},
       at("none.enc") + ": No such file or directory"},
      {{"encrypt", "--keys", k8, at("big.txt"), out},
       at("big.txt") + ": larger than 10,000 bytes, the most a plaintext may hold"},
      {{"encrypt", "--keys", k7, at("high.txt"), out},
       at("high.txt") + ": Byte 4 of the plaintext is 195: with 7 bits only bytes below 128 can "
                        "be enciphered, so this file needs 8 bits"},
      {{"encrypt", "--keys", half, at("ok.txt"), out}, halfProblem},
      {{"decrypt", "--keys", half, at("ok.enc"), out}, halfProblem},
      {{"encrypt", "--keys", k8, at("ok.txt"), at("no/such/folder")},
       at("no/such/folder") + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(failedWithOneLine(runBatch(c.args), c.line)) << c.line;
    EXPECT_EQ(allNamesIn(dir.path()),
              (std::vector<std::string>{"big.txt", "half.key", "high.txt", "ok.enc", "ok.txt"}));
  }
  // Standard input holding more than a plaintext may.
  EXPECT_TRUE(
      failedWithOneLine(runBatch({"encrypt", "--keys", k8, "-", "-"}, std::string(10'001, 'x')),
                        "standard input: larger than 10,000 bytes, the most a plaintext "
                        "may hold"));
}

// The key file is never an output, under any name, in any form; inputs are none in the many-file
// form. Nothing is written and the key file stays as it was.
TEST(BatchOutputs, TheKeyFileAndTheInputsAreNeverOutputs) {
  test::TempDir dir;
  const auto at = [&](const std::string& name) { return (dir.path() / name).string(); };
  fs::copy_file(kVectors + "/v1_b16_py8.key", at("k.key"));
  fs::copy_file(kVectors + "/v1_b16_py8.enc", at("k.enc"));
  // A hard link and a symbolic link lead to the same file under other names, so comparing the text
  // of the paths would not be enough to protect the key.
  fs::create_hard_link(at("k.key"), at("alias.key"));
  fs::create_symlink("k.key", at("link.key"));
  const std::string keys = dir.read("k.key");
  dir.write("p.txt", "plain");
  for (const char* output : {"k.key", "alias.key", "link.key"}) {
    // These runs do not ask for --overwrite, yet the line is not the one for an existing file: the
    // key file has to be recognised first.
    EXPECT_TRUE(
        failedWithOneLine(runBatch({"encrypt", "--keys", at("k.key"), at("p.txt"), at(output)}),
                          at(output) + ": is the key file, which no output replaces"))
        << output;
  }
  // The many-file form makes the output's name itself: the key file named like an output.
  fs::create_directory(at("out"));
  // Decrypting k.enc into this folder drops the .enc and gives out/k, which is exactly where this
  // copy of the key file stands.
  fs::copy_file(at("k.key"), at("out/k"));
  // Even --overwrite does not permit it. The many-file form reports the failed file on one line
  // and ends with its summary, so failedWithOneLine does not fit.
  EXPECT_EQ(runBatch({"decrypt", "--keys", at("out/k"), "--out-dir", at("out"), "--overwrite",
                      at("k.enc")})
                .err,
            "morvathelin: " + at("k.enc") + ": " + at("out/k") +
                ": is the key file, which no output replaces\n"
                "morvathelin: 0 of 1 file decrypted, 1 failed\n");
  // The bytes must be unchanged too, as a refusal after the file had been opened for writing would
  // come too late.
  EXPECT_EQ(dir.read("k.key"), keys);
  EXPECT_EQ(dir.read("out/k"), keys);
}

// A file whose end line is missing may be cut short: refused unless --force, which decrypts its
// complete blocks and says so.
TEST(BatchDecrypt, AFileCutShortIsRefusedUnlessForced) {
  test::TempDir dir;
  const auto at = [&](const std::string& name) { return (dir.path() / name).string(); };
  const std::string key = kVectors + "/v1_b16_py8.key";
  std::string file;
  {
    // Read in binary mode, so that the 40 bytes removed below are counted in the file's real
    // bytes.
    std::ifstream in(kVectors + "/v1_b16_py8.enc", std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Taking 40 bytes off the end removes the end line and leaves the header in place, so the
  // refusal is about the end and not about the header.
  dir.write("cut.enc", file.substr(0, file.size() - 40));
  fs::create_directory(at("out"));
  const std::string refusal =
      ": the end line is missing, so the file may be cut short (--force decrypts its complete "
      "blocks)";
  EXPECT_TRUE(failedWithOneLine(runBatch({"decrypt", "--keys", key, at("cut.enc"), at("cut.txt")}),
                                at("cut.enc") + refusal));
  EXPECT_FALSE(fs::exists(at("cut.txt")));
  const BatchRun forced =
      runBatch({"decrypt", "--keys", key, "--force", at("cut.enc"), at("cut.txt")});
  // A forced run counts as a success; what was lost appears only as a warning on standard error.
  EXPECT_EQ(forced.status, 0);
  EXPECT_EQ(forced.err, "morvathelin: warning: " + at("cut.enc") +
                            ": the end line is missing: only the complete blocks are decrypted\n");
  EXPECT_TRUE(fs::exists(at("cut.txt")));
  // The many-file form gives the same reason and adds its summary line.
  const BatchRun many = runBatch({"decrypt", "--keys", key, "--out-dir", at("out"), at("cut.enc")});
  EXPECT_EQ(many.err, "morvathelin: " + at("cut.enc") + refusal +
                          "\nmorvathelin: 0 of 1 file decrypted, 1 failed\n");
}

// The plaintext of a private file is private too; a replaced output keeps its own mode.
TEST(BatchOutputs, NewOutputsTakeTheirInputsPermissions) {
  test::TempDir dir;
  const auto at = [&](const std::string& name) { return (dir.path() / name).string(); };
  const std::string key = kVectors + "/v1_b16_py8.key";
  fs::copy_file(kVectors + "/v1_b16_py8.enc", at("secret.enc"));
  // Sets a mode that differs from what a newly created file usually gets, so a default mode in the
  // output would show up.
  fs::permissions(at("secret.enc"), fs::perms(0600));
  fs::create_directory(at("out"));
  // Both forms must succeed before their outputs can be examined: one names its output, the other
  // makes out/secret from secret.enc.
  ASSERT_EQ(runBatch({"decrypt", "--keys", key, at("secret.enc"), at("secret.txt")}).status, 0);
  ASSERT_EQ(runBatch({"decrypt", "--keys", key, "--out-dir", at("out"), at("secret.enc")}).status,
            0);
  EXPECT_EQ(test::permissionsOf(at("secret.txt")), 0600u);
  EXPECT_EQ(test::permissionsOf(at("out/secret")), 0600u);
  // Now the output's mode differs from the input's 0600, so the last check can tell a kept mode
  // from a copied one.
  fs::permissions(at("secret.txt"), fs::perms(0640));
  ASSERT_EQ(runBatch({"decrypt", "--keys", key, "--overwrite", at("secret.enc"), at("secret.txt")})
                .status,
            0);
  EXPECT_EQ(test::permissionsOf(at("secret.txt")), 0640u);
}

// A name holding control bytes is quoted as a shell would read it back: it can neither forge a
// line of the report nor drive the terminal.
TEST(BatchOutputs, NamesWithControlBytesAreQuotedInEveryLine) {
  const std::string key = kVectors + "/v1_b16_py8.key";
  EXPECT_TRUE(failedWithOneLine(runBatch({"encrypt", "--keys", key, "no\nsuch", "out"}),
                                "'no'$'\\n''such': No such file or directory"));
  test::TempDir dir;
  const BatchRun many = runBatch({"decrypt", "--keys", key, "--out-dir", dir.path().string(),
                                  "x\n9 of 9 files decrypted\x1b[2K"});
  EXPECT_EQ(
      many.err,
      "morvathelin: 'x'$'\\n''9 of 9 files decrypted'$'\\033''[2K': No such file or directory\n"
      "morvathelin: 0 of 1 file decrypted, 1 failed\n");
}

// A one-file output never replaces a regular file by surprise: --overwrite (-w) is asked for,
// as with the many-file form. A link to nothing is a name taken too, as cp takes it: it is
// written through only then. Devices and FIFOs are written either way.
TEST(BatchOutputs, AnExistingFileIsReplacedOnlyWithOverwrite) {
  test::TempDir dir;
  const auto at = [&](const std::string& name) { return (dir.path() / name).string(); };
  const std::string key = kVectors + "/v1_b16_py8.key";
  const std::string encrypted = kVectors + "/v1_b16_py8.enc";
  const struct {
    std::vector<std::string> args;  // the output comes last
  } forms[] = {
      {{"encrypt", "--keys", key, encrypted}},
      {{"decrypt", "--keys", key, encrypted}},
      {{"stream", "--keys", key, "--count", "3"}},
      {{"plot", "--keys", key, "--section", "1", "--values", "10"}},
      {{"keygen", "--steps", "100"}},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.args[0]);
    dir.write("taken", "old");
    std::vector<std::string> args = form.args;
    args.push_back(at("taken"));
    EXPECT_TRUE(failedWithOneLine(runBatch(args),
                                  at("taken") + ": already exists (--overwrite replaces it)"));
    EXPECT_EQ(dir.read("taken"), "old");
    for (const char* overwrite : {"--overwrite", "-w"}) {
      std::vector<std::string> replacing = form.args;
      replacing.insert(replacing.begin() + 1, overwrite);
      replacing.push_back(at("taken"));
      EXPECT_EQ(runBatch(replacing).status, 0) << overwrite;
      EXPECT_NE(dir.read("taken"), "old") << overwrite;
      dir.write("taken", "old");
    }
    fs::create_symlink("made", at("dangling"));
    args.back() = at("dangling");
    EXPECT_TRUE(failedWithOneLine(
        runBatch(args), at("dangling") + ": is a dangling link (--overwrite writes through it)"));
    EXPECT_FALSE(fs::exists(at("made")));
    std::vector<std::string> through = form.args;
    through.insert(through.begin() + 1, "-w");
    through.push_back(at("dangling"));
    EXPECT_EQ(runBatch(through).status, 0);
    EXPECT_TRUE(fs::is_regular_file(at("made")));
    EXPECT_TRUE(fs::is_symlink(at("dangling")));
    fs::remove(at("dangling"));
    fs::remove(at("made"));
  }
  // A file encrypted onto itself, as before, once asked for.
  dir.write("self.txt", "plain text");
  EXPECT_EQ(runBatch({"encrypt", "--keys", key, at("self.txt"), at("self.txt")}).status, 1);
  ASSERT_EQ(runBatch({"encrypt", "-w", "--keys", key, at("self.txt"), at("self.txt")}).status, 0);
  ASSERT_EQ(runBatch({"decrypt", "--keys", key, at("self.txt"), at("back.txt")}).status, 0);
  EXPECT_EQ(dir.read("back.txt").substr(0, 10), "plain text");
}

// Keys whose blocks cannot make the body decrypted it to noise, or to nothing, with status 0:
// refused, unless forced. Wrong keys whose blocks could make it are not told.
TEST(BatchDecrypt, KeysWhoseBlocksCannotMakeTheBodyAreRefusedUnlessForced) {
  test::TempDir dir;
  const auto at = [&](const std::string& name) { return (dir.path() / name).string(); };
  const auto fileOf = [](const std::string& name) {
    std::ifstream in(kVectors + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const struct {
    const char* vector;  // whose file and keys, with another Block Size
    int blockSize;
    bool refused;
  } cases[] = {
      {"v1_b16_py8", 1000, true},  // 256 digits, fewer than one block of 1,000 bytes holds
      {"v3_b100_pn8", 16, true},   // 300 bytes, no whole number of 16-byte blocks
      {"v3_b100_pn8", 50, false},  // but of 50-byte ones
      {"v1_b16_py8", 32, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vector << " with blocks of " << c.blockSize);
    std::string keys = fileOf(std::string(c.vector) + ".key");
    const std::string label = "\"Block Size  = \",";
    const std::size_t value = keys.find(label) + label.size();
    keys.replace(value, keys.find("\r\n", value) - value, std::to_string(c.blockSize));
    dir.write("other.key", keys);
    dir.write("in.enc", fileOf(std::string(c.vector) + ".enc"));
    const BatchRun r = runBatch({"decrypt", "-k", at("other.key"), at("in.enc"), at("out")});
    if (c.refused) {
      EXPECT_TRUE(failedWithOneLine(
          r, at("in.enc") + ": these keys make blocks of " +
                 groupedDigits(static_cast<std::uint64_t>(c.blockSize)) +
                 " bytes; this file's body is not made of such blocks: wrong key file? (--force "
                 "decrypts it anyway)"));
      EXPECT_FALSE(fs::exists(at("out")));
      const BatchRun forced =
          runBatch({"decrypt", "-f", "-k", at("other.key"), at("in.enc"), at("out")});
      EXPECT_EQ(forced.status, 0) << forced.err;
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
    }
    EXPECT_TRUE(fs::exists(at("out")));
    fs::remove(at("out"));
  }
}

// Keys of the other form of body are the one wrong key a reader can see: refused, unless forced.
TEST(BatchDecrypt, KeysOfTheOtherPrintableSettingAreRefusedUnlessForced) {
  test::TempDir dir;
  const auto at = [&](const std::string& name) { return (dir.path() / name).string(); };
  // One vector with a printable body and one with a binary body, so the mismatch is tried in both
  // directions.
  for (const char* name : {"v1_b16_py8", "v3_b100_pn8"}) {
    SCOPED_TRACE(name);
    std::ifstream in(kVectors + "/" + name + ".key", std::ios::binary);
    std::string keys(std::istreambuf_iterator<char>(in), {});
    // The direction of the change is taken from the key file itself. If it had neither form of the
    // line, find would return npos and replace would throw, so the test could not pass without a
    // change.
    const bool printable = keys.find("\"Printable   = \",\"Y\"") != std::string::npos;
    const std::string from = printable ? "\"Printable   = \",\"Y\"" : "\"Printable   = \",\"N\"";
    const std::string to = printable ? "\"Printable   = \",\"N\"" : "\"Printable   = \",\"Y\"";
    keys.replace(keys.find(from), from.size(), to);
    // Apart from this one letter the keys are the right ones, so the refusal can only come from
    // the setting.
    dir.write("flipped.key", keys);
    const std::string file = kVectors + "/" + name + ".enc";
    const std::string refusal =
        printable ? ": the body is printable (hexadecimal digits), but these keys are for binary "
                    "files (Printable N): probably the wrong key file (--force decrypts it anyway)"
                  : ": the body is binary, but these keys are for printable files (Printable Y): "
                    "probably the wrong key file (--force decrypts it anyway)";
    EXPECT_TRUE(failedWithOneLine(
        runBatch({"decrypt", "-w", "--keys", at("flipped.key"), file, at("out")}), file + refusal));
    EXPECT_FALSE(fs::exists(at("out")));
    // Only success and an output file are asked for: with the wrong setting the decrypted bytes
    // have no expected value.
    EXPECT_EQ(
        runBatch({"decrypt", "-w", "-f", "--keys", at("flipped.key"), file, at("out")}).status, 0);
    EXPECT_TRUE(fs::exists(at("out")));
    // The second vector uses the same output name and first checks that no such file exists.
    fs::remove(at("out"));
  }
}

}  // namespace
}  // namespace morv

#include "batch/batch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "support/key_file_builder.h"
#include "support/key_sets.h"
#include "support/temp_dir.h"
#include "support/vectors.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

struct BatchRun {
  int status;
  std::string out;
  std::string err;
};

BatchRun run(const std::vector<std::string>& args, const std::string& input = "") {
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream in(input);
  const int status = RunBatch(args, in, out, err);
  return {status, out.str(), err.str()};
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A failure is one line on standard error, nothing on standard output, status 1.
::testing::AssertionResult failedWithOneLine(const BatchRun& r, const std::string& line) {
  if (r.status == 1 && r.out.empty() && r.err == "morvathelin: " + line + "\n") {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "status " << r.status << ", out of " << r.out.size() << " bytes, err: " << r.err;
}

const std::string kVectors = MORV_VECTORS;

constexpr const char* kFlipWarning =
    "morvathelin: warning: 1 bits met a flip value above 1 (a fold of Y to M or more with these "
    "keys) and decrypt as 0\n";

TEST(BatchCheck, ReportsCountsAndTheSummaryRowOfTheScreen) {
  const BatchRun errors =
      run({"check", "--keys", kVectors + "/v5_m1e15_py8.key", "--iterations", "60000"});
  EXPECT_EQ(errors.status, 0) << errors.err;
  EXPECT_EQ(errors.out,
            "Iterations: 60000\nErrors: X 0 Y 3 Z 6\n"
            "There Were 9  In 60000  Iterations, Or 0.0150%\n");
  const BatchRun none = run({"check", "--iterations", "0", "--keys", kVectors + "/v2_b17_py7.key"});
  EXPECT_EQ(none.out,
            "Iterations: 0\nErrors: X 0 Y 0 Z 0\nThere Were No Errors In 0  Iterations\n");
}

// The file is named, and where a key's value is the cause, the key too; the menu's own screens
// show these failures without the key.
TEST(BatchCheck, KeyFilesThatCannotBeUsedAreOneLineNamingTheFileAndTheKey) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "folder.key");
  // Opening a pipe that no one writes would block for ever.
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.key").c_str(), 0600), 0);
  const test::KeyFileBuilder suggested(test::suggestedKeys());
  dir.write("short.key", test::KeyFileBuilder(test::suggestedKeys()).endAfter(1).text());
  dir.write("huge.key", suggested.text() + std::string(70'000, ' '));
  dir.write("beyond.key",
            test::KeyFileBuilder(test::suggestedKeys()).item(test::KeyLine::X, "1D400").text());
  const auto withKeys = [&](const char* name, auto change) {
    KeySet keys = test::suggestedKeys();
    change(keys);
    dir.write(name, test::KeyFileBuilder(keys).text());
  };
  withKeys("zero.key", [](KeySet& k) { k.M = 0; });
  withKeys("big.key", [](KeySet& k) { k.BlockSize = 2000; });
  withKeys("bigger.key", [](KeySet& k) { k.BlockSize = 5000; });
  withKeys("begin.key", [](KeySet& k) { k.Begin = 40000; });
  withKeys("wild.key", [](KeySet& k) { k.D = 1e300; });
  // Without a warm-up step M = 0 meets its first division in the check itself.
  withKeys("late.key", [](KeySet& k) {
    k.M = 0;
    k.Begin = -100;
  });
  const struct {
    std::string file;
    std::string message;
  } cases[] = {{"missing.key", "File not found"},
               {"folder.key", "Access denied"},
               {"pipe.key", "Access denied"},
               {"short.key", "Input past end of file"},
               {"huge.key", "File too large for a key file (over 65536 bytes)"},
               {"beyond.key", "key X is 1D400: Overflow"},
               {"zero.key", "key M is 0: Division by zero"},
               {"late.key", "key M is 0: Division by zero"},
               {"big.key", "Block Size 2000: Subscript out of range"},
               {"bigger.key", "Block Size 5000: Overflow"},
               {"begin.key", "Begin 40000: Overflow"},
               {"wild.key", "generator keys M, O, R, B, D, X, Y and Z: Overflow"}};
  for (const auto& c : cases) {
    const std::string keyFile = (dir.path() / c.file).string();
    EXPECT_TRUE(failedWithOneLine(run({"check", "--keys", keyFile, "--iterations", "5"}),
                                  keyFile + ": " + c.message))
        << c.file;
  }
}

// Every subcommand's bad arguments: the reason, the usage, status 2, and nothing read or written.
TEST(BatchArguments, UsageErrorsOfEverySubcommandAreStatus2) {
  const std::string k = kVectors + "/v1_b16_py8.key";
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{}, "no subcommand"},
      {{"crack"}, "unknown subcommand 'crack'"},
      {{"check"}, "check needs --keys"},
      {{"check", "--keys", k}, "check needs --iterations"},
      {{"check", "--keys", k, "--iterations", "-1"},
       "the iterations must be a whole number of 0 or more, not '-1'"},
      {{"check", "--keys", k, "--iterations", "12x"},
       "the iterations must be a whole number of 0 or more, not '12x'"},
      {{"check", "--keys", k, "--iterations"}, "'--iterations' needs a value"},
      {{"check", "--keys", "--iterations", "5"}, "'--keys' needs a value"},
      {{"check", "--keys", k, "--iterations", "1", "-v"}, "unknown argument '-v'"},
      {{"check", "--keys", k, "--iterations", "1", "extra"}, "unknown argument 'extra'"},
      {{"check", "--keys", k, "--keys", k, "--iterations", "1"}, "'--keys' is given twice"},
      {{"check", "--keys", "", "--iterations", "1"}, "the file name given for '--keys' is empty"},
      {{"encrypt", "in", "out"}, "encrypt needs --keys"},
      {{"encrypt", "--keys", k, "in"}, "encrypt needs INPUT OUTPUT"},
      {{"encrypt", "--keys", k, "in", "out", "more"}, "unknown argument 'more'"},
      {{"encrypt", "--keys", k, "--force", "in", "out"}, "unknown argument '--force'"},
      {{"encrypt", "--keys", k, "--pad", "--pad", "in", "out"}, "'--pad' is given twice"},
      {{"encrypt", "--keys", k, "--message", "--pad", "in", "out"}, "'--message' needs a value"},
      {{"encrypt", "--keys", k, "--message", "two\nlines", "in", "out"},
       "the message must be one line"},
      {{"encrypt", "--keys", k, "--message", "cr\r", "in", "out"}, "the message must be one line"},
      {{"encrypt", "--keys", k, "", "out"}, "the name given for INPUT is empty"},
      {{"encrypt", "--keys", k, "in", ""}, "the name given for OUTPUT is empty"},
      {{"decrypt", "--keys", k, "in"}, "decrypt needs INPUT OUTPUT"},
      {{"decrypt", "--keys", k, "--pad", "in", "out"}, "unknown argument '--pad'"},
      {{"decrypt", "--force", "--keys", k, "--force", "in", "out"}, "'--force' is given twice"},
      {{"decrypt", "--keys", "", "in", "out"}, "the file name given for '--keys' is empty"},
      // The many-file forms, and their options where they do not belong.
      {{"encrypt", "--keys", k, "--out-dir", "o"}, "encrypt needs FILE..."},
      {{"decrypt", "--out-dir", "o", "f"}, "decrypt needs --keys"},
      {{"encrypt", "--keys", k, "--out-dir", "", "f"},
       "the file name given for '--out-dir' is empty"},
      {{"decrypt", "--keys", k, "--out-dir", "o", "f", ""}, "the name given for FILE is empty"},
      {{"encrypt", "--keys", k, "--out-dir", "o", "--jobs", "0", "f"},
       "the jobs must be a whole number from 1 to 1024, not '0'"},
      {{"decrypt", "--keys", k, "--out-dir", "o", "--jobs", "1025", "f"},
       "the jobs must be a whole number from 1 to 1024, not '1025'"},
      {{"encrypt", "--keys", k, "--out-dir", "o", "--jobs", "2x", "f"},
       "the jobs must be a whole number from 1 to 1024, not '2x'"},
      {{"encrypt", "--keys", k, "--out-dir", "o", "--message", "--jobs", "2", "f"},
       "'--message' needs a value"},
      {{"encrypt", "--keys", k, "--out-dir", "o", "f", "-"},
       "standard input cannot be one of the files of --out-dir"},
      {{"encrypt", "--keys", k, "--jobs", "2", "in", "out"}, "unknown argument '--jobs'"},
      {{"decrypt", "--keys", k, "--overwrite", "in", "out"}, "unknown argument '--overwrite'"},
      {{"info"}, "info needs FILE..."},
      {{"info", "--keys", k, "f"}, "unknown argument '--keys'"},
      {{"info", "--json", "--json", "f"}, "'--json' is given twice"},
      // The subcommands that draw the generator's values share the same rules.
      {{"stream", "--keys", k, "--keys", k, "--count", "1", "-"}, "'--keys' is given twice"},
      {{"plot", "--keys", "", "--section", "1", "--values", "1", "out.png"},
       "the file name given for '--keys' is empty"},
  };
  for (const auto& c : cases) {
    const BatchRun r = run(c.args, "input that must not be read");
    EXPECT_EQ(r.status, 2) << c.reason;
    EXPECT_TRUE(r.out.empty()) << c.reason;
    EXPECT_EQ(r.err, "morvathelin: " + c.reason + "\n\n" + kBatchUsage);
  }
}

// A stream buffer that takes nothing, as standard output on a full disk or a closed pipe.
class RefusingBuffer final : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(BatchOutput, StandardOutputThatCannotBeWrittenIsStatus1ForEverySubcommand) {
  const std::string k = kVectors + "/v1_b16_py8.key";
  const std::vector<std::vector<std::string>> commands = {
      {"check", "--keys", k, "--iterations", "10"},
      {"encrypt", "--keys", k, kVectors + "/v1_b16_py8.plain", "-"},
      {"decrypt", "--keys", k, kVectors + "/v1_b16_py8.enc", "-"}};
  for (const auto& args : commands) {
    RefusingBuffer refusing;
    std::ostream out(&refusing);
    std::ostringstream err;
    std::istringstream in;
    EXPECT_EQ(RunBatch(args, in, out, err), 1) << args[0];
    EXPECT_EQ(err.str(), "morvathelin: standard output: write error\n") << args[0];
  }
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
    // Only the last vector's keys fold Y to M or more, which loses a bit: it says so.
    const std::string warning = v->name() == "v5_m1e15_py8" ? kFlipWarning : "";

    std::vector<std::string> encrypt = {"encrypt", "--keys", key};
    if (!message.empty()) encrypt.insert(encrypt.end(), {"--message", message});
    std::vector<std::string> toFile = encrypt;
    toFile.insert(toFile.end(), {(dir.path() / "in.plain").string(), (dir.path() / "out.enc")});
    const BatchRun file = run(toFile);
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(file.err, warning);
    EXPECT_TRUE(dir.read("out.enc") == v->file(".enc"));
    encrypt.insert(encrypt.end(), {"-", "-"});
    const BatchRun piped = run(encrypt, v->file(".plain"));
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.out == v->file(".enc"));

    const BatchRun decrypted = run({"decrypt", "--keys", key, (dir.path() / "in.enc").string(),
                                    (dir.path() / "out.dec").string()});
    EXPECT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(decrypted.err, "");
    EXPECT_TRUE(dir.read("out.dec") == v->file(".dec"));
    const BatchRun decryptedPipe = run({"decrypt", "--keys", key, "-", "-"}, v->file(".enc"));
    EXPECT_TRUE(decryptedPipe.out == v->file(".dec"));
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"in.enc", "in.plain", "k.key", "out.dec", "out.enc"}));
  }
}

// The pad text goes around the plaintext and comes back with it: a prefix of 10 to 77 pad
// characters, CR LF CR LF, the plaintext, CR LF CR LF, a suffix, then the last block's completion.
TEST(BatchCipher, PadTextRoundTrip) {
  const std::string k = kVectors + "/v1_b16_py8.key";
  const std::string plain = "A short letter.\r\n";
  const BatchRun encrypted = run({"encrypt", "--keys", k, "--pad", "-", "-"}, plain);
  ASSERT_EQ(encrypted.status, 0) << encrypted.err;
  const BatchRun decrypted = run({"decrypt", "--keys", k, "-", "-"}, encrypted.out);
  ASSERT_EQ(decrypted.status, 0) << decrypted.err;
  const std::string& text = decrypted.out;
  const std::size_t at = text.find("\r\n\r\n" + plain + "\r\n\r\n");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_GE(at, 10u);
  EXPECT_LE(at, 77u);
  EXPECT_TRUE(std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at),
                          [](char c) { return c >= 32 && c <= 125; }));
  EXPECT_EQ(text.size() % 16, 0u);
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
      run({"decrypt", "--keys", k, bare, out}),
      bare + ": no valid header, so probably not an encrypted file of this program (--force "
             "decrypts it anyway)"));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"bare.txt"});
  const BatchRun forced = run({"decrypt", "--keys", k, "--force", bare, out});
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
      {{"encrypt", "--keys", k8, at("none.txt"), out}, at("none.txt") + ": File not found"},
      {{"decrypt", "--keys", k8, at("none.enc"), out}, at("none.enc") + ": File not found"},
      {{"encrypt", "--keys", k8, at("big.txt"), out},
       at("big.txt") + ": larger than 10,000 bytes, the most a plaintext may hold"},
      {{"encrypt", "--keys", k7, at("high.txt"), out},
       at("high.txt") + ": Byte 4 of the plaintext is 195: with 7 bits only bytes below 128 can "
                        "be enciphered, so this file needs 8 bits"},
      {{"encrypt", "--keys", half, at("ok.txt"), out}, halfProblem},
      {{"decrypt", "--keys", half, at("ok.enc"), out}, halfProblem},
      {{"encrypt", "--keys", k8, at("ok.txt"), at("no/such/folder")},
       at("no/such/folder") + ": Path not found"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(failedWithOneLine(run(c.args), c.line)) << c.line;
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"big.txt", "half.key", "high.txt", "ok.enc", "ok.txt"}));
  }
  // Standard input holding more than a plaintext may.
  EXPECT_TRUE(failedWithOneLine(run({"encrypt", "--keys", k8, "-", "-"}, std::string(10'001, 'x')),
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
  fs::create_hard_link(at("k.key"), at("alias.key"));
  fs::create_symlink("k.key", at("link.key"));
  const std::string keys = dir.read("k.key");
  dir.write("p.txt", "plain");
  for (const char* output : {"k.key", "alias.key", "link.key"}) {
    EXPECT_TRUE(failedWithOneLine(run({"encrypt", "--keys", at("k.key"), at("p.txt"), at(output)}),
                                  at(output) + ": is the key file, which no output replaces"))
        << output;
  }
  // The many-file form makes the output's name itself: the key file named like an output.
  fs::create_directory(at("out"));
  fs::copy_file(at("k.key"), at("out/k"));
  EXPECT_EQ(
      run({"decrypt", "--keys", at("out/k"), "--out-dir", at("out"), "--overwrite", at("k.enc")})
          .err,
      "morvathelin: " + at("k.enc") + ": " + at("out/k") +
          ": is the key file, which no output replaces\n"
          "morvathelin: 0 of 1 file decrypted, 1 failed\n");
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
    std::ifstream in(kVectors + "/v1_b16_py8.enc", std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), {});
  }
  dir.write("cut.enc", file.substr(0, file.size() - 40));
  fs::create_directory(at("out"));
  const std::string refusal =
      ": the end line is missing, so the file may be cut short (--force decrypts its complete "
      "blocks)";
  EXPECT_TRUE(failedWithOneLine(run({"decrypt", "--keys", key, at("cut.enc"), at("cut.txt")}),
                                at("cut.enc") + refusal));
  EXPECT_FALSE(fs::exists(at("cut.txt")));
  const BatchRun forced = run({"decrypt", "--keys", key, "--force", at("cut.enc"), at("cut.txt")});
  EXPECT_EQ(forced.status, 0);
  EXPECT_EQ(forced.err, "morvathelin: warning: " + at("cut.enc") +
                            ": the end line is missing: only the complete blocks are decrypted\n");
  EXPECT_TRUE(fs::exists(at("cut.txt")));
  const BatchRun many = run({"decrypt", "--keys", key, "--out-dir", at("out"), at("cut.enc")});
  EXPECT_EQ(many.err, "morvathelin: " + at("cut.enc") + refusal +
                          "\nmorvathelin: 0 of 1 file decrypted, 1 failed\n");
}

// The plaintext of a private file is private too; a replaced output keeps its own mode.
TEST(BatchOutputs, NewOutputsTakeTheirInputsPermissions) {
  test::TempDir dir;
  const auto at = [&](const std::string& name) { return (dir.path() / name).string(); };
  const std::string key = kVectors + "/v1_b16_py8.key";
  fs::copy_file(kVectors + "/v1_b16_py8.enc", at("secret.enc"));
  fs::permissions(at("secret.enc"), fs::perms(0600));
  fs::create_directory(at("out"));
  ASSERT_EQ(run({"decrypt", "--keys", key, at("secret.enc"), at("secret.txt")}).status, 0);
  ASSERT_EQ(run({"decrypt", "--keys", key, "--out-dir", at("out"), at("secret.enc")}).status, 0);
  const auto modeOf = [](const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_mode & 0777;
  };
  EXPECT_EQ(modeOf(at("secret.txt")), 0600u);
  EXPECT_EQ(modeOf(at("out/secret")), 0600u);
  fs::permissions(at("secret.txt"), fs::perms(0640));
  ASSERT_EQ(run({"decrypt", "--keys", key, at("secret.enc"), at("secret.txt")}).status, 0);
  EXPECT_EQ(modeOf(at("secret.txt")), 0640u);
}

// A name holding control bytes is quoted as a shell would read it back: it can neither forge a
// line of the report nor drive the terminal.
TEST(BatchOutputs, NamesWithControlBytesAreQuotedInEveryLine) {
  const std::string key = kVectors + "/v1_b16_py8.key";
  EXPECT_TRUE(failedWithOneLine(run({"encrypt", "--keys", key, "no\nsuch", "out"}),
                                "'no'$'\\n''such': File not found"));
  test::TempDir dir;
  const BatchRun many = run({"decrypt", "--keys", key, "--out-dir", dir.path().string(),
                             "x\n9 of 9 files decrypted\x1b[2K"});
  EXPECT_EQ(many.err,
            "morvathelin: 'x'$'\\n''9 of 9 files decrypted'$'\\033''[2K': File not found\n"
            "morvathelin: 0 of 1 file decrypted, 1 failed\n");
}

}  // namespace
}  // namespace morv

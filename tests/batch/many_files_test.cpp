#include "batch/many_file_plan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/path_files.h"
#include "support/batch_run.h"
#include "support/expect_failure.h"
#include "support/faulty_drives.h"
#include "support/file_probes.h"
#include "support/key_file_builder.h"
#include "support/key_sets.h"
#include "support/temp_dir.h"
#include "support/vectors.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

const std::string kVectors = MORV_VECTORS;

using test::allNamesIn;
using test::BatchRun;

// A run of the batch tool with standard input that must not be read; many-file runs write
// nothing to standard output.
BatchRun runWith(const std::vector<std::string>& args, Files* files, bool errIsTerminal) {
  test::BatchHostSetup setup;
  setup.input = "input that must not be read";
  setup.errIsTerminal = errIsTerminal;
  setup.files = files;
  const BatchRun r = test::runBatch(args, setup);
  EXPECT_EQ(r.out, "");
  return r;
}

// Over the given files for the outputs.
BatchRun runOn(const std::vector<std::string>& args, Files& files) {
  return runWith(args, &files, false);
}

// Over the files of this machine.
BatchRun run(const std::vector<std::string>& args, bool errIsTerminal = false) {
  return runWith(args, nullptr, errIsTerminal);
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Bytes that look like nothing in particular, below 128 for 7-bit keys.
std::string textOf(std::size_t length, std::uint32_t seed, bool eightBits) {
  std::string text(length, '\0');
  for (char& c : text) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>((seed >> 24) & (eightBits ? 0xFFu : 0x7Fu));
  }
  return text;
}

std::string summary(std::size_t done, std::size_t files, const char* verb, std::size_t failed) {
  return "morvathelin: " + std::to_string(done) + " of " + std::to_string(files) +
         (files == 1 ? " file " : " files ") + verb + ", " + std::to_string(failed) + " failed\n";
}

// Every file of a many-file run, with one job and with several, holds the bytes the one-file
// form writes for it: each file starts from the same warmed-up state, whichever thread takes it
// and whatever that thread did before. Lengths that fill whole blocks, or are completed exactly
// by the CR LF CR LF of the last block, draw nothing at random. The warnings of the keys that
// lose bits come per file, in the order of the files.
TEST(ManyFiles, EachFileIsWhatTheOneFileFormWritesForIt) {
  auto set = test::loadVectors();
  for (test::Vector* v : set.all()) {
    SCOPED_TRACE(v->name());
    v->ignore({"blocks_enciphered", "check", "decrypt_blocks", "decrypt_equals_enciphered",
               "decrypt_starts_with_plaintext", "enciphered_text_is_plain_plus", "plaintext_bytes",
               "stream_int_paged", "stream_raw", "tail_fill_values", "warm_up_steps"});
    const KeySet keys = v->keys();
    const std::string message = v->text("message");
    const auto block = static_cast<std::size_t>(keys.BlockSize);
    test::TempDir dir;
    dir.write("k.key", v->file(".key"));
    const std::string k = (dir.path() / "k.key").string();
    std::vector<std::string> plaintexts;
    const std::size_t lengths[] = {0, block, 3 * block - 4, 10000 / block * block};
    for (std::size_t i = 0; i < std::size(lengths); ++i) {
      // Two folders, so that the outputs' names come from the inputs' names alone.
      const std::string name = std::string(i % 2 == 0 ? "a" : "b") + "/f" + std::to_string(i);
      dir.write(name, textOf(lengths[i], static_cast<std::uint32_t>(i), keys.eightBits()));
      plaintexts.push_back((dir.path() / name).string());
    }
    dir.write("a/vector.txt", v->file(".plain"));
    plaintexts.push_back((dir.path() / "a/vector.txt").string());
    for (const char* folder : {"one", "single", "many", "one.dec", "many.dec"}) {
      fs::create_directory(dir.path() / folder);
    }
    // The keys of a vector that loses a bit are taken with --force, which warns of it.
    const std::vector<std::string> encrypt =
        message.empty()
            ? std::vector<std::string>{"encrypt", "--force", "--keys", k}
            : std::vector<std::string>{"encrypt", "--force", "--keys", k, "--message", message};

    std::string warnings;
    std::vector<std::string> encrypted;
    for (const std::string& input : plaintexts) {
      const std::string name = fs::path(input).filename().string() + ".enc";
      const BatchRun single = run(with(encrypt, {input, (dir.path() / "single" / name).string()}));
      ASSERT_EQ(single.status, 0) << single.err;
      warnings += single.err;
      encrypted.push_back((dir.path() / "one" / name).string());
    }
    // Silent where all went well, but for the warnings; the counts only when asked for.
    const BatchRun one = run(with(
        encrypt, with({"--out-dir", (dir.path() / "one").string(), "--jobs", "1"}, plaintexts)));
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.err, warnings);
    const BatchRun many = run(with(
        encrypt, with({"--jobs", "3", "--verbose", "--out-dir", (dir.path() / "many").string()},
                      plaintexts)));
    EXPECT_EQ(many.err, warnings + summary(5, 5, "encrypted", 0));
    EXPECT_TRUE(dir.read("one/vector.txt.enc") == v->file(".enc"));

    const BatchRun decryptOne = run(with(
        {"decrypt", "--keys", k, "--out-dir", (dir.path() / "one.dec").string(), "--jobs", "1"},
        encrypted));
    EXPECT_EQ(decryptOne.err, "");
    const BatchRun decryptMany = run(with(
        {"decrypt", "--keys", k, "--out-dir", (dir.path() / "many.dec").string(), "--jobs", "4"},
        encrypted));
    EXPECT_EQ(decryptMany.status, 0) << decryptMany.err;
    for (const std::string& input : plaintexts) {
      const std::string name = fs::path(input).filename().string();
      SCOPED_TRACE(name);
      const std::string expected = dir.read("single/" + name + ".enc");
      EXPECT_TRUE(dir.read("one/" + name + ".enc") == expected);
      EXPECT_TRUE(dir.read("many/" + name + ".enc") == expected);
      const BatchRun single =
          run({"decrypt", "--keys", k, (dir.path() / "single" / name).string() + ".enc",
               (dir.path() / "single" / name).string()});
      ASSERT_EQ(single.status, 0) << single.err;
      const std::string decrypted = dir.read("single/" + name);
      EXPECT_TRUE(dir.read("one.dec/" + name) == decrypted);
      EXPECT_TRUE(dir.read("many.dec/" + name) == decrypted);
    }
    EXPECT_TRUE(dir.read("one.dec/vector.txt") == v->file(".dec"));
    EXPECT_EQ(allNamesIn(dir.path() / "many").size(), 5u);
  }
}

// Files of every length class, with pad text and without, printable and binary, 8 and 7 bits:
// what the many-file form encrypts, each form decrypts alike and back to the plaintext, and the
// many-file form decrypts each file as the one-file form does. (The pad text and the completion
// of a last block are random, so the encrypted files of two runs differ; cipher/shared_draws_test
// holds the encryption's bytes to the one-file form's with a steady random source.)
TEST(ManyFiles, FilesOfEveryLengthRoundTripAsTheOneFileFormDoes) {
  for (const bool printable : {true, false}) {
    for (const bool eightBits : {true, false}) {
      SCOPED_TRACE(std::string(printable ? "printable" : "binary") + (eightBits ? " 8" : " 7"));
      KeySet keys = test::suggestedKeys();
      keys.BlockSize = 100;
      keys.Printable = printable ? "Y" : "N";
      keys.Bits = eightBits ? "8" : "7";
      test::TempDir dir;
      dir.write("k.key", test::KeyFileBuilder(keys).text());
      const std::string k = (dir.path() / "k.key").string();
      for (const char* folder : {"enc", "dec", "padded.enc", "padded.dec", "single"}) {
        fs::create_directory(dir.path() / folder);
      }
      std::vector<std::string> plaintexts;
      const std::size_t lengths[] = {0, 1, 99, 100, 300, 10000};
      for (std::size_t i = 0; i < std::size(lengths); ++i) {
        const std::string name = "f" + std::to_string(i);
        dir.write("plain/" + name, textOf(lengths[i], static_cast<std::uint32_t>(i), eightBits));
        plaintexts.push_back((dir.path() / "plain" / name).string());
      }
      for (const bool pad : {false, true}) {
        const std::string enc = (dir.path() / (pad ? "padded.enc" : "enc")).string();
        const std::string dec = (dir.path() / (pad ? "padded.dec" : "dec")).string();
        std::vector<std::string> encrypt = {"encrypt", "--force", "--keys", k, "--out-dir", enc};
        if (pad) encrypt.push_back("--pad");
        ASSERT_EQ(run(with(encrypt, plaintexts)).status, 0);
        std::vector<std::string> encrypted;
        for (const std::string& input : plaintexts) {
          encrypted.push_back(enc + "/" + fs::path(input).filename().string() + ".enc");
        }
        const BatchRun many =
            run(with({"decrypt", "--keys", k, "--out-dir", dec, "--jobs", "3"}, encrypted));
        ASSERT_EQ(many.status, 0) << many.err;
        for (std::size_t i = 0; i < plaintexts.size(); ++i) {
          const std::string name = fs::path(plaintexts[i]).filename().string();
          SCOPED_TRACE(name + (pad ? " padded" : ""));
          const std::string single = (dir.path() / "single" / name).string();
          ASSERT_EQ(run({"decrypt", "--overwrite", "--keys", k, encrypted[i], single}).status, 0);
          const std::string decrypted = dir.read("single/" + name);
          EXPECT_TRUE(dir.read((pad ? "padded.dec/" : "dec/") + name) == decrypted);
          const std::string plaintext = dir.read("plain/" + name);
          if (pad) {
            EXPECT_NE(decrypted.find("\r\n\r\n" + plaintext + "\r\n\r\n"), std::string::npos);
          } else {
            EXPECT_TRUE(decrypted.starts_with(plaintext));
          }
        }
      }
    }
  }
}

// Files that fail, among files that do not: each is one line naming it, in the order of the
// files, and leaves nothing in the out folder; the others are whole; the status is 1.
TEST(ManyFiles, FailuresInTheMiddleLeaveTheOtherFilesWholeAndNothingOfTheirOwn) {
  test::TempDir dir;
  const std::string k = kVectors + "/v1_b16_py8.key";
  const auto at = [&](const std::string& name) { return (dir.path() / name).string(); };
  dir.write("in/first.txt", std::string(160, 'a'));
  dir.write("in/last.txt", std::string(28, 'z'));
  dir.write("in/unreadable.txt", "the drives refuse to read this");
  dir.write("in/kept.txt", "its output is there already!");
  dir.write("a/same.txt", std::string(12, '1'));
  dir.write("b/same.txt", std::string(12, '2'));
  fs::create_directories(dir.path() / "in/folder.txt");
  dir.write("out/kept.txt.enc", "old bytes");
  const std::vector<std::string> files = {
      at("in/first.txt"), at("in/missing.txt"), at("in/folder.txt"), at("in/unreadable.txt"),
      at("a/same.txt"),   at("b/same.txt"),     at("in/kept.txt"),   at("in/last.txt")};
  const std::string out = at("out");
  const std::string failures = "morvathelin: " + at("in/missing.txt") +
                               ": No such file or directory\n" +                               //
                               "morvathelin: " + at("in/folder.txt") + ": is a directory\n" +  //
                               "morvathelin: " + at("in/unreadable.txt") + ": Permission denied\n" +
                               "morvathelin: " + at("b/same.txt") + ": " + at("out/same.txt.enc") +
                               " is the output of " + at("a/same.txt") + " already\n";
  const auto expectEncrypted = [&](const std::string& input, const std::string& output) {
    const BatchRun single = run({"encrypt", "--keys", k, input, at("single.enc")});
    ASSERT_EQ(single.status, 0) << single.err;
    EXPECT_TRUE(dir.read(output) == dir.read("single.enc")) << output;
    fs::remove(at("single.enc"));
  };

  PathFiles paths;
  test::FaultyFiles faulty(paths);
  faulty.failRead(at("in/unreadable.txt"));
  const std::vector<std::string> encrypt = {"encrypt", "--keys", k,  "--out-dir",
                                            out,       "--jobs", "3"};
  const BatchRun kept = runOn(with(encrypt, files), faulty);
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.err, failures + "morvathelin: " + at("in/kept.txt") + ": " +
                          at("out/kept.txt.enc") + ": already exists (--overwrite replaces it)\n" +
                          summary(3, 8, "encrypted", 5));
  EXPECT_EQ(allNamesIn(out), (std::vector<std::string>{"first.txt.enc", "kept.txt.enc",
                                                       "last.txt.enc", "same.txt.enc"}));
  EXPECT_EQ(dir.read("out/kept.txt.enc"), "old bytes");
  expectEncrypted(at("in/first.txt"), "out/first.txt.enc");
  expectEncrypted(at("a/same.txt"), "out/same.txt.enc");
  expectEncrypted(at("in/last.txt"), "out/last.txt.enc");

  // Replacing the outputs there: the one collision is still refused whatever stands in the folder.
  const BatchRun replaced = runOn(with(with(encrypt, {"--overwrite"}), files), faulty);
  EXPECT_EQ(replaced.status, 1);
  EXPECT_EQ(replaced.err, failures + summary(4, 8, "encrypted", 4));
  expectEncrypted(at("in/kept.txt"), "out/kept.txt.enc");
  EXPECT_EQ(allNamesIn(out).size(), 4u);

  // Outputs that fail as they are written, in the threads that write them.
  fs::remove_all(out);
  fs::create_directory(out);
  const std::vector<std::string> good = {at("in/first.txt"), at("in/last.txt")};
  faulty.failClose();
  EXPECT_EQ(runOn(with(encrypt, good), faulty).err,
            "morvathelin: " + at("in/first.txt") + ": " + at("out/first.txt.enc") +
                ": No space left on device\nmorvathelin: " + at("in/last.txt") + ": " +
                at("out/last.txt.enc") + ": No space left on device\n" +
                summary(0, 2, "encrypted", 2));
  faulty.heal();
  faulty.failWrite(1, kAccessDenied);
  EXPECT_EQ(runOn(with(encrypt, {at("in/last.txt")}), faulty).status, 1);
  EXPECT_EQ(allNamesIn(out), std::vector<std::string>{});

  // Decryption: an input that is no encrypted file, and an output that would replace an input.
  faulty.heal();
  ASSERT_EQ(run(with(encrypt, {at("in/first.txt")})).status, 0);
  dir.write("out/first.txt", "also an input of the run");
  const BatchRun decrypt = run({"decrypt", "--keys", k, "--out-dir", out, at("in/last.txt"),
                                at("out/first.txt.enc"), at("out/first.txt")});
  EXPECT_EQ(decrypt.status, 1);
  EXPECT_EQ(
      decrypt.err,
      "morvathelin: " + at("in/last.txt") +
          ": no valid header, so probably not an encrypted file of this program (--force "
          "decrypts it anyway)\nmorvathelin: " +
          at("out/first.txt.enc") + ": " + at("out/first.txt") +
          " is one of the inputs, which no output replaces\nmorvathelin: " + at("out/first.txt") +
          ": no valid header, so probably not an encrypted file of this program (--force "
          "decrypts it anyway)\n" +
          summary(0, 3, "decrypted", 3));
  EXPECT_EQ(allNamesIn(out), (std::vector<std::string>{"first.txt", "first.txt.enc"}));
}

// What fails before any file: the keys, the out folder. One line, status 1, no count.
TEST(ManyFiles, KeysAndOutFolderThatCannotBeUsedStopTheRunBeforeAnyFile) {
  test::TempDir dir;
  dir.write("in.txt", "plain");
  dir.write("file", "not a folder");
  const std::string k = kVectors + "/v1_b16_py8.key";
  const auto at = [&](const std::string& name) { return (dir.path() / name).string(); };
  const struct {
    std::string keys;
    std::string folder;
    std::string line;
  } cases[] = {
      {k, at("none"), at("none") + ": No such file or directory"},
      {k, at("file"), at("file") + ": not a folder"},
      {at("none.key"), at("."), at("none.key") + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    const BatchRun r = run({"encrypt", "--keys", c.keys, "--out-dir", c.folder, at("in.txt")});
    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_EQ(r.err, "morvathelin: " + c.line + "\n");
  }
  EXPECT_EQ(allNamesIn(dir.path()), (std::vector<std::string>{"file", "in.txt"}));
}

// A name the program made that is already taken is kept: refused at once, or, when it is taken
// while the file is being written, at the end, and then nothing of the new file stays. Of two
// files written to one free name, the first closed wins.
TEST(PathFiles, AFileUnderAMadeNameIsKeptUnlessReplacingIsAskedFor) {
  test::TempDir dir;
  PathFiles files;
  OutputRules keeping;
  keeping.madeName = true;
  keeping.replaceExisting = false;
  const std::string taken = (dir.path() / "taken").string();
  dir.write("taken", "old");
  EXPECT_FAILURE(files.createOutput(taken, keeping), FailureKind::OutputExists, kOutputExists);

  const std::string name = (dir.path() / "new").string();
  auto first = files.createOutput(name, keeping);
  auto second = files.createOutput(name, keeping);
  auto abandoned = files.createOutput(name, keeping);
  first->write("first");
  second->write("second");
  abandoned->write("never closed");
  first->close();
  EXPECT_FAILURE(second->close(), FailureKind::OutputExists, kOutputExists);
  abandoned.reset();
  EXPECT_EQ(dir.read("new"), "first");
  EXPECT_EQ(allNamesIn(dir.path()), (std::vector<std::string>{"new", "taken"}));

  OutputRules replacing = keeping;
  replacing.replaceExisting = true;
  auto replacement = files.createOutput(taken, replacing);
  replacement->write("new");
  replacement->close();
  EXPECT_EQ(dir.read("taken"), "new");
  EXPECT_FAILURE(files.createOutput((dir.path() / "no/folder").string(), keeping),
                 FailureKind::PathNotFound, kPathNotFound);
  EXPECT_FAILURE(files.readFile((dir.path() / "none").string(), 10), FailureKind::FileNotFound,
                 kFileNotFound);
  // The batch tool tells them in the system's words; the kind stays the menu's.
  EXPECT_UNIX_FAILURE(files.createOutput((dir.path() / "no/folder").string(), keeping),
                      FailureKind::PathNotFound, "No such file or directory");
  EXPECT_UNIX_FAILURE(files.readFile((dir.path() / "none").string(), 10), FailureKind::FileNotFound,
                      "No such file or directory");
}

TEST(ManyFiles, OutputNamesAndTheInputsThatMayNotWriteTheirs) {
  const struct {
    const char* input;
    CipherDirection direction;
    const char* output;
  } names[] = {
      {"letters/a.txt", CipherDirection::Encrypt, "a.txt.enc"},
      {"a.enc", CipherDirection::Encrypt, "a.enc.enc"},
      {"letters/a.txt.enc", CipherDirection::Decrypt, "a.txt"},
      {"A.ENC", CipherDirection::Decrypt, "A"},
      {"a.Enc", CipherDirection::Decrypt, "a"},
      {"notes", CipherDirection::Decrypt, "notes.dec"},
      {".enc", CipherDirection::Decrypt, ".enc.dec"},
      {"x.enc.txt", CipherDirection::Decrypt, "x.enc.txt.dec"},
  };
  for (const auto& n : names) {
    EXPECT_EQ(outputFileName(n.input, n.direction), n.output) << n.input;
  }

  test::TempDir dir;
  const auto at = [&](const std::string& name) { return (dir.path() / name).string(); };
  dir.write("x/n.txt", "");
  dir.write("y/n.txt", "");
  dir.write("out/m.enc", "");
  dir.write("out/m", "");
  // One pipe under two names: two jobs reading it would split its bytes between two outputs.
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  fs::create_symlink("pipe", at("other-pipe"));
  const std::vector<std::string> inputs = {at("x/n.txt"),   at("y/n.txt"), at("x/../x/n.txt"),
                                           at("out/m.enc"), at("out/m"),   at("pipe"),
                                           at("other-pipe")};
  const std::vector<FileTask> tasks =
      planOutputs(inputs, identitiesOf(inputs), at("out"), CipherDirection::Decrypt);
  ASSERT_EQ(tasks.size(), 7u);
  EXPECT_EQ(tasks[0].output, at("out/n.txt.dec"));
  EXPECT_FALSE(tasks[0].refusal);
  // The out folder's listing holds no n.txt.dec, but holds m.
  EXPECT_TRUE(tasks[0].outputSeenFree);
  EXPECT_FALSE(tasks[3].outputSeenFree);
  EXPECT_EQ(tasks[1].refusal, at("y/n.txt") + ": " + at("out/n.txt.dec") + " is the output of " +
                                  at("x/n.txt") + " already");
  // The same file named twice.
  EXPECT_EQ(tasks[2].refusal, at("x/../x/n.txt") + ": the same file as " + at("x/n.txt") +
                                  ", which is an input already");
  EXPECT_EQ(tasks[3].refusal, at("out/m.enc") + ": " + at("out/m") +
                                  " is one of the inputs, which no output replaces");
  EXPECT_EQ(tasks[4].output, at("out/m.dec"));
  EXPECT_FALSE(tasks[4].refusal);
  EXPECT_FALSE(tasks[5].refusal);
  EXPECT_EQ(tasks[6].refusal,
            at("other-pipe") + ": the same file as " + at("pipe") + ", which is an input already");
}

// The progress line is drawn over itself on a terminal and wiped before the counts, which stand
// for it; elsewhere nothing of it is written, nor are the counts of a run where all went well.
TEST(ManyFiles, ProgressIsDrawnOnlyOnATerminalAndWipedBeforeTheCounts) {
  test::TempDir dir;
  const std::string k = kVectors + "/v1_b16_py8.key";
  std::vector<std::string> args = {"encrypt", "--keys", k, "--out-dir", dir.path().string()};
  for (const char* name : {"a", "b", "c"}) {
    dir.write(std::string("in/") + name, "text");
    args.push_back((dir.path() / "in" / name).string());
  }
  const BatchRun drawn = run(args, true);
  EXPECT_EQ(drawn.status, 0);
  const std::string counts = summary(3, 3, "encrypted", 0);
  ASSERT_TRUE(drawn.err.starts_with("\r[")) << drawn.err;
  EXPECT_NE(drawn.err.find("] 3 of 3 files"), std::string::npos) << drawn.err;
  const std::size_t lastDrawn = drawn.err.rfind("\r[");
  const std::size_t width = drawn.err.find('\r', lastDrawn + 1) - lastDrawn - 1;
  EXPECT_EQ(drawn.err.substr(lastDrawn + 1 + width),
            "\r" + std::string(width, ' ') + "\r" + counts);

  args.push_back("--overwrite");
  EXPECT_EQ(run(args, false).err, "");
}

// What a many-file run writes on standard error, by where it is shown and what it was asked:
// failures and warnings always; the progress line on a terminal but with --quiet; the counts when
// a file failed, after the progress line and with --verbose, never with --quiet.
TEST(ManyFiles, QuietOnSuccessTellsFailuresAndWarningsAlwaysAndTheCountsWhereTheyHelp) {
  test::TempDir dir;
  const std::string k = kVectors + "/v1_b16_py8.key";
  const auto at = [&](const std::string& name) { return (dir.path() / name).string(); };
  ASSERT_EQ(run({"encrypt", "--keys", k, kVectors + "/v1_b16_py8.plain", at("whole.enc")}).status,
            0);
  // Without its end line, --force decrypts it with a warning.
  const std::string whole = dir.read("whole.enc");
  dir.write("cut.enc", whole.substr(0, whole.size() - 40));
  const std::string warning = "morvathelin: warning: " + at("cut.enc") +
                              ": the end line is missing: only the complete blocks are decrypted\n";
  const std::string failure = "morvathelin: " + at("missing.enc") + ": No such file or directory\n";
  const struct {
    std::vector<std::string> files;
    std::vector<std::string> flags;
    bool terminal;
    bool quiet;  // no progress line drawn
    int status;
    std::string err;  // after the progress line
  } cases[] = {
      {{at("whole.enc")}, {}, false, false, 0, ""},
      {{at("whole.enc")}, {"--verbose"}, false, false, 0, summary(1, 1, "decrypted", 0)},
      {{at("whole.enc")}, {}, true, false, 0, summary(1, 1, "decrypted", 0)},
      {{at("whole.enc")}, {"-q"}, true, true, 0, ""},
      {{at("whole.enc"), at("cut.enc")}, {}, false, false, 0, warning},
      {{at("whole.enc"), at("cut.enc")}, {"--quiet"}, true, true, 0, warning},
      {{at("whole.enc"), at("cut.enc")},
       {"-v"},
       false,
       false,
       0,
       warning + summary(2, 2, "decrypted", 0)},
      {{at("missing.enc"), at("whole.enc")},
       {},
       false,
       false,
       1,
       failure + summary(1, 2, "decrypted", 1)},
      {{at("missing.enc"), at("whole.enc")}, {"-q"}, false, true, 1, failure},
      {{at("missing.enc"), at("cut.enc"), at("whole.enc")},
       {"-q"},
       true,
       true,
       1,
       failure + warning},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"decrypt",     "--keys",    k,        "--force",
                                     "--overwrite", "--out-dir", at("out")};
    fs::create_directories(at("out"));
    args = with(with(args, c.flags), c.files);
    std::string trace;
    for (const std::string& a : args) trace += a + " ";
    SCOPED_TRACE(trace + (c.terminal ? "(terminal)" : ""));
    const BatchRun r = run(args, c.terminal);
    EXPECT_EQ(r.status, c.status);
    // The progress line is drawn first and wiped at the end: "\r...\r" before the lines.
    std::string err = r.err;
    if (c.terminal && !c.quiet) {
      ASSERT_TRUE(err.starts_with("\r[")) << err;
      err.erase(0, err.rfind('\r') + 1);
    }
    EXPECT_EQ(err, c.err);
    EXPECT_TRUE(fs::exists(at("out/whole"))) << r.err;
  }

  // The two together say opposite things.
  const BatchRun both =
      run({"decrypt", "--keys", k, "-q", "-v", "--out-dir", at("out"), at("whole.enc")});
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.err,
            "morvathelin: --quiet and --verbose cannot be given together\n"
            "Try 'morvathelin decrypt --help' for more information.\n");
  // The one-file form has nothing to be quiet about but warnings.
  for (const char* flag : {"--quiet", "--verbose"}) {
    const BatchRun one = run({"encrypt", "--keys", k, flag, at("whole.enc"), at("x.enc")});
    EXPECT_EQ(one.status, 2) << flag;
    EXPECT_TRUE(one.err.starts_with("morvathelin: '" + std::string(flag) +
                                    "' is used only with --out-dir\n"))
        << one.err;
  }
}

}  // namespace
}  // namespace morv

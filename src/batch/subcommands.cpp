/*
 * Holds the table that describes each subcommand of the batch tool once: its options, the forms
 * its arguments may take, its help texts and the function that runs it. The argument parser and
 * the help both draw on these entries, so a change to an entry reaches the two together. A command
 * line goes from parseSubcommandArguments() through findSubcommand() to the entry's CommandSpec,
 * which is handed with the arguments to parseCommandArguments(). The table is built by whichever
 * call needs it first and is only read afterwards, so these functions may be called in any order.
 */
#include "batch/subcommands.h"

#include <algorithm>

#include "batch/analyze_batch.h"
#include "batch/check_batch.h"
#include "batch/cipher_batch.h"
#include "batch/info_batch.h"
#include "batch/keygen_batch.h"
#include "batch/orbit_batch.h"
#include "batch/plot_batch.h"
#include "batch/stream_batch.h"
#include "batch/subcommand_help.h"

namespace morv {

namespace {

// The options that more than one subcommand takes, alike in each.
constexpr OptionSpec kKeys{"--keys", 'k', "KEYFILE", "the key file (a path of this machine)", true};
// This one serves encrypt and decrypt; orbit writes out a --jobs of its own in the table, since
// its N counts columns and not files. Both list it only in their form with --out-dir, so the usage
// of the form with one INPUT and one OUTPUT does not show it. The range and the default are words
// for the help and set nothing, so a new limit also has to be made where the value is read.
constexpr OptionSpec kJobs{"--jobs", 'j', "N",
                           "N files at a time, 1 to 1024 (default: one per core)"};
// The empty value name makes it a flag: the usage and the option rows then print the name alone.
// Putting the constant among a command's options gives it a row in the help, but each form that
// takes it must name it as well, as both forms of encrypt and of decrypt do, or the usage line
// leaves it out.
constexpr OptionSpec kOverwrite{"--overwrite", 'w', "", "replaces an output file that exists"};
// Adjacent literals are joined with nothing between them, so the blank that ends the first one is
// what keeps "line" and "and" apart. Where the literals break has no effect on what is printed,
// because the help wraps the joined text anew beside the option column.
constexpr OptionSpec kQuiet{"--quiet", 'q', "",
                            "tells only of the files that fail, and warnings: no progress line "
                            "and no counts"};
// Like --quiet, it stands only in the forms with --out-dir, where there are many files to count.
// The description of encrypt says how the two combine: the counts come when a file failed, on a
// terminal or with --verbose, but never with --quiet. The description of decrypt refers back to
// that paragraph, so a change to either option has to be carried into it.
constexpr OptionSpec kVerbose{"--verbose", 'v', "",
                              "ends with the counts even when every file was done"};
// The 0 in place of a letter means that there is no short form. Of the entries below, analyze uses
// this constant, while keygen and orbit write out their own --steps because the meaning or the
// default differs: 10,000,000 steps of search for keygen, and 10000 steps counted in each column
// for orbit. The figure for keygen is some 112 times the 88,636 steps that its help gives as the
// most a file draws.
constexpr OptionSpec kSteps{"--steps", 0, "N",
                            "how many steps the cycle search may take (default 1,000,000,000)"};

// The table itself, built on first use.
const std::vector<SubcommandSpec>& table() {
  // Designated initializers must keep the order in which the members are declared; a member left
  // out takes its default, as the options of help and the positionals of check do. The fifth value
  // of an option is set for --keys and --out-dir, whose values are paths. Limits in the texts are
  // words only: the 32767 and 1966048 of stream's --count are enforced by constants in
  // stream_batch.cpp, so both places change together. RunStreamSubcommand is overloaded, and the
  // type of `run` picks the version without a Clock. Descriptions are split at blanks alone, so a
  // line break inside one would upset the wrapping.
  static const std::vector<SubcommandSpec> subcommands = {
      {.command =
           {.name = "encrypt",
            .options = {kKeys,
                        {"--force", 'f', "",
                         "writes the file even when these keys lose bits of it, a binary "
                         "encrypted file (keys of Printable N) to a terminal, and '?' for each "
                         "character of the message that code page 437 lacks"},
                        {"--message", 0, "TEXT",
                         "one line of UTF-8 (cut to 78 characters) shown in clear at the top"},
                        {"--pad", 0, "", "puts random pad text around the plaintext"},
                        {"--out-dir", 'o', "DIR",
                         "writes each FILE into DIR under its name with .enc added", true},
                        kJobs,
                        kOverwrite,
                        kQuiet,
                        kVerbose},
            .forms =
                {{.options =
                      {{"--keys", true}, {"--force"}, {"--message"}, {"--pad"}, {"--overwrite"}},
                  .positionals = "INPUT OUTPUT"},
                 {.options = {{"--keys", true},
                              {"--force"},
                              {"--message"},
                              {"--pad"},
                              {"--out-dir", true},
                              {"--jobs"},
                              {"--overwrite"},
                              {"--quiet"},
                              {"--verbose"}},
                  .positionals = "FILE...",
                  .chosenBy = "--out-dir"}}},
       .summary = "encrypts a file, or with --out-dir many files",
       .description =
           "Writes the encrypted file that the menu writes for the same answers: the message "
           "line in clear at its top, and with --pad the random pad text around the "
           "plaintext (at most 10,000 bytes). Keys that fold Y to M or more set a bit to 0 "
           "now and then, which no decryption gives back: such a file is refused unless --force "
           "is given. The message line is code page 437 text: the "
           "UTF-8 of --message is converted (info gives it back), and a character the code "
           "page lacks, a control code or a byte that is not UTF-8 is refused unless --force "
           "writes '?' for it; a cut or a '?' is a warning. "
           "INPUT and OUTPUT may be - for standard input or output, but a binary "
           "encrypted file is not written to a terminal without --force; an OUTPUT file that "
           "exists is kept (the run fails) unless --overwrite is given, while devices and FIFOs "
           "are written in place. With --out-dir every FILE is "
           "encrypted on its own from the same warmed-up state; a file already under an "
           "output's name is kept (that file fails) unless --overwrite is given. A file that "
           "fails is one line on standard error and leaves nothing behind, and the others go "
           "on; a last line gives the counts when a file failed, on a terminal (after the "
           "progress line) or with --verbose, never with --quiet.",
       .example = "morvathelin encrypt -k k.key --message 'Notes of May' letter.txt letter.enc",
       .run = RunEncryptSubcommand},
      {.command = {.name = "decrypt",
                   .options = {kKeys,
                               {"--force", 'f', "",
                                "also decrypts a file without a valid header, cut short, or not "
                                "made by these keys"},
                               {"--out-dir", 'o', "DIR",
                                "writes each FILE into DIR with .enc taken off (or .dec added)",
                                true},
                               kJobs,
                               kOverwrite,
                               kQuiet,
                               kVerbose},
                   .forms = {{.options = {{"--keys", true}, {"--force"}, {"--overwrite"}},
                              .positionals = "INPUT OUTPUT"},
                             {.options = {{"--keys", true},
                                          {"--force"},
                                          {"--out-dir", true},
                                          {"--jobs"},
                                          {"--overwrite"},
                                          {"--quiet"},
                                          {"--verbose"}},
                              .positionals = "FILE...",
                              .chosenBy = "--out-dir"}}},
       .summary = "decrypts a file, or with --out-dir many files",
       .description =
           "Writes what the menu writes: the bytes of every complete block, with the pad text "
           "and the block completion that the encryption added. A file without a valid header "
           "is refused unless --force is given, as are a file whose end line is missing (it may "
           "be cut short) and keys that cannot have made the file: their Printable setting "
           "does not fit the body, or their blocks cannot make its length. Other wrong keys "
           "decrypt to noise without a word: the format has no check value. INPUT, OUTPUT, "
           "--overwrite, --out-dir, --quiet and --verbose work as they do for encrypt.",
       .example = "morvathelin decrypt -k k.key letter.enc letter.dec",
       .run = RunDecryptSubcommand},
      {.command = {.name = "info",
                   .options = {{"--json", 0, "", "tells it as one JSON object for each file"},
                               {"--strict", 0, "", "makes a file of another kind fail the run"}},
                   .forms = {{.options = {{"--json"}, {"--strict"}}, .positionals = "FILE..."}}},
       .summary = "tells what each file is, without keys",
       .description =
           "Tells for each FILE (- for standard input) whether it has a valid header, its "
           "message line, its body (printable or binary, and how long), whether its end line "
           "is there and its size against the 32,767 bytes a reader takes. A file of another "
           "kind is one line; a file that cannot be read fails the run.",
       .example = "morvathelin info --json sealed/*.enc",
       .run = RunInfoSubcommand},
      {.command = {.name = "check",
                   .options = {kKeys,
                               {"--iterations", 0, "N",
                                "how many iterations: a whole number of 0 or more"}},
                   .forms = {{.options = {{"--keys", true}, {"--iterations", true}}}}},
       .summary = "runs the negative stream check for N iterations",
       .description =
           "Runs the negative stream check for exactly N iterations from the warmed-up "
           "generator and prints the counts, their digits grouped (Iterations: 1,000,000), and "
           "the summary row as the screen shows it. On a "
           "terminal, standard error shows the progress, with the iterations a second; Ctrl-C "
           "ends the run and prints nothing.",
       .example = "morvathelin check -k k.key --iterations 60000",
       .run = RunCheckSubcommand},
      {.command =
           {.name = "analyze",
            .options = {kKeys,
                        kSteps,
                        {"--sensitivity", 0, "KEY",
                         "how the stream hangs on KEY, one of M O R B D X Y Z"},
                        {"--json", 0, "", "tells it as one JSON object, for scripts"}},
            .forms = {{.options = {{"--keys", true}, {"--steps"}, {"--sensitivity"}, {"--json"}}}}},
       .summary = "tells what a key set gives: its cycle, errors, spread and dependence",
       .description =
           "Searches the cycle of the warmed-up generator's stream for at most N steps "
           "(Brent's method), and over the same steps counts the negative stream errors as "
           "check does and how evenly d1 and d3 spread over the block's positions and d2 over "
           "0 and 1 (a chi-square test against an even spread), how d1 and d3 follow the draws "
           "before (autocorrelation at lags 1 to 8, a chi-square of successive pairs) and d2 "
           "(a runs test), and the d2 of 2 or more, bits that decrypt as 0. A chi-square with "
           "under 5 draws expected in a count gives the counts and no p-value. With "
           "--sensitivity, the steps until the draws of the keys and of their neighbour (KEY one "
           "more, or the next double for a key with a fraction) first differ, and the Lyapunov "
           "exponent of the folded map. Prints a few lines and a finding in plain words for "
           "each weakness; on a terminal, the histograms of d1 and d3 too, and the progress "
           "with the steps a second on standard error. The default N finds the cycles of keys "
           "with M near a million, in some 20 to 30 seconds.",
       .example = "morvathelin analyze -k k.key --steps 100000000",
       .run = RunAnalyzeSubcommand},
      {.command = {.name = "keygen",
                   .options = {{"--block-size", 0, "N",
                                "bytes a block, 16 to 1000 (default: drawn)"},
                               {"--bits", 0, "7|8", "bits enciphered of each byte (default: 8)"},
                               {"--printable", 0, "y|n",
                                "whether encrypted files are printable (default: y)"},
                               {"--comment", 0, "TEXT", "the key file's first line"},
                               {"--steps", 0, "N",
                                "how many steps the cycle search may take (default 10,000,000: "
                                "over 100 times the 88,636 that a file draws at most)"},
                               kOverwrite},
                   .forms = {{.options = {{"--block-size"},
                                          {"--bits"},
                                          {"--printable"},
                                          {"--comment"},
                                          {"--steps"},
                                          {"--overwrite"}},
                              .positionals = "OUT.key"}}},
       .summary = "draws a key set at random and writes its key file",
       .description =
           "Draws a key set from the kernel's random source (getrandom) in the ranges the key "
           "entry screen asks for (M an odd prime of 8 or 9 digits, O and R small integers, B a "
           "small real, D a small fraction, X much larger than Y larger than Z), every value "
           "alike likely in its range. Analyses it as analyze does over N steps and draws again "
           "while the analysis finds a cycle or negative stream errors. Every file under one "
           "key set draws the same steps from the same start, at most 88,636 of them (10,000 "
           "bytes and the pad text), so a cycle beyond those touches no file: the default N "
           "finds every cycle a file could meet, in a tenth of a second or so. Writes the key "
           "file as the menu writes it, readable by its owner only (mode 0600), and tells on "
           "standard error what it chose, and last what it judged and what it left to analyze "
           "(the spread of d1 and d3). OUT.key may be - for standard output; a file that "
           "exists, or a link to nothing, is kept (the run fails) unless --overwrite is given.",
       .example = "morvathelin keygen --block-size 64 --comment 'for May' may.key",
       .run = RunKeygenSubcommand},
      {.command = {.name = "plot",
                   .options = {kKeys,
                               {"--section", 0, "1|2|3", "which values: d1, d2 (the flips) or d3"},
                               {"--values", 0, "V", "how many values: a whole number of 1 or more"},
                               {"--fit", 0, "",
                                "scales the tallest column to the picture's height (below "
                                "its caption) in place of the view's scale"},
                               kOverwrite},
                   .forms = {{.options = {{"--keys", true},
                                          {"--section", true},
                                          {"--values", true},
                                          {"--fit"},
                                          {"--overwrite"}},
                              .positionals = "OUTPUT.png"}}},
       .summary = "draws the distribution of d1, d2 or d3 as a PNG",
       .description =
           "Draws V values of d1, d2 or d3 as the distribution view draws them, with its count "
           "line, and writes the 640 x 350 picture as a PNG (- for standard output, but never "
           "to a terminal). The view's scale reaches a count of 500 (10,000 for d2), so a "
           "column taller is cut at the top, with a warning; --fit scales the tallest column "
           "to the picture and says so below the count line. On a terminal, standard error "
           "shows the progress, with the values a second; Ctrl-C ends the run and writes "
           "nothing.",
       .example = "morvathelin plot -k k.key --section 1 --values 20000 --fit d1.png",
       .run = RunPlotSubcommand},
      {.command = {.name = "orbit",
                   .options = {kKeys,
                               {"--sweep", 0, "KEY=FROM..TO",
                                "the key swept across the picture: R, B, D or M (whole numbers "
                                "of 1 or more), as in R=20..60"},
                               {"--of", 0, "x|d1", "what is counted: X / M or d1 (default: x)"},
                               {"--columns", 0, "N",
                                "the picture's columns, one value of the key "
                                "each: 16 to 4000 (default: 800)"},
                               {"--rows", 0, "N", "its rows: 16 to 4000 (default: 600)"},
                               {"--skip", 0, "N",
                                "steps after the warm-up that count nothing (default: 1000)"},
                               {"--steps", 0, "N",
                                "steps counted in each column, 1 or more (default: 10000)"},
                               {"--jobs", 'j', "N",
                                "N columns at a time, 1 to 1024 (default: one per core)"},
                               kOverwrite},
                   .forms = {{.options = {{"--keys", true},
                                          {"--sweep", true},
                                          {"--of"},
                                          {"--columns"},
                                          {"--rows"},
                                          {"--skip"},
                                          {"--steps"},
                                          {"--jobs"},
                                          {"--overwrite"}},
                              .positionals = "OUTPUT.png"}}},
       .summary = "draws the orbit diagram of one key swept over a range, as a PNG",
       .description =
           "Sweeps one key of the key set from FROM to TO across the picture's columns (M "
           "through the whole numbers between), and in each column warms the generator up "
           "under those keys, skips N steps and counts where the next ones land: X / M from "
           "0 to 1, or d1 from 1 to the block size. Each pixel is shaded by the logarithm of "
           "its count, black for the most; a caption and the two scales frame the diagram, "
           "so the PNG (- for standard output, but never to a terminal) is 112 pixels wider "
           "and 94 taller than the columns and rows. Values outside those ranges, and columns "
           "whose keys overflow, are warnings. The columns run on every core; on a terminal, "
           "standard error shows the progress, with the steps a second; Ctrl-C ends the run "
           "and writes nothing.",
       .example = "morvathelin orbit -k k.key --sweep M=2..400 orbit.png",
       .run = RunOrbitSubcommand},
      {.command = {.name = "stream",
                   .options = {kKeys,
                               {"--count", 0, "G",
                                "how many triplets to write: 1 to 32767 (to 1966048 with "
                                "--paginate)"},
                               {"--integers", 0, "N",
                                "whole numbers 0 to N - 1 (N from 2 to 10001), not fractions"},
                               {"--paginate", 0, "", "pages of 60 triplets (58 on the first)"},
                               kOverwrite},
                   .forms = {{.options = {{"--keys", true},
                                          {"--count", true},
                                          {"--integers"},
                                          {"--paginate"},
                                          {"--overwrite"}},
                              .positionals = "OUTPUT"}}},
       .summary = "writes the number stream file",
       .description =
           "Writes the number stream file that the menu writes for the same answers: G "
           "triplets as fractions with ten decimals or, with --integers, as whole numbers; one "
           "list, or with --paginate pages. At most 32767 lines, or 32767 pages. OUTPUT may "
           "be - for standard output.",
       .example = "morvathelin stream -k k.key --count 100 --integers 1000 numbers.txt",
       .run = RunStreamSubcommand},
      {.command = {.name = "help", .forms = {{.positionals = "[SUBCOMMAND]"}}},
       .summary = "prints the help of the program, or of a subcommand",
       .description = "Prints what --help prints: for the program, or for SUBCOMMAND.",
       .example = "morvathelin help encrypt",
       .run = RunHelpSubcommand},
  };
  // The reference is to a static object, so it does not dangle when the function returns, and the
  // entries keep their addresses: the vector is const, and nothing can be added that would move
  // them. That is what lets findSubcommand() hand out pointers. The language runs the
  // initialization of a local static once, even when several threads make the first call together,
  // and later calls only read.
  return subcommands;
}

}  // namespace

// Gives out the whole table in the order it is written, which is also the order of the usage lines
// and of the summaries in programHelp(): moving an entry moves it in the help. Each call returns
// the same object and copies nothing, so programHelp() can call it for each of its loops at no
// real cost.
const std::vector<SubcommandSpec>& subcommands() { return table(); }

// Compares whole names, with upper and lower case distinct: "stream" finds its entry, while
// "Stream", "str" and an empty name find none. The result is null for an unknown name, and the
// caller has to test it before use; RunHelpSubcommand and parseSubcommandArguments both do, and
// each throws a UsageError with its own wording. A pointer that is not null leads into the table
// itself, so the caller does not own it and must not delete it.
const SubcommandSpec* findSubcommand(std::string_view name) {
  // The local name hides the function subcommands() inside this body, so the entries are fetched
  // through table().
  const std::vector<SubcommandSpec>& subcommands = table();
  // The search stops at the first match, so names have to be unique: of two entries with the same
  // name, the later one would still show in the program's help but could not be reached from here.
  // The lambda copies the view and not its characters, which is enough because it is used only
  // while the search runs.
  const auto found =
      std::find_if(subcommands.begin(), subcommands.end(),
                   [name](const SubcommandSpec& s) { return s.command.name == name; });
  // The comparison with end() has to come first, since there is no entry at end() to refer to.
  // `&*` then turns the iterator into a plain pointer to the entry in the table, not to a copy
  // that would be gone after the return.
  return found == subcommands.end() ? nullptr : &*found;
}

// Takes the words of a command line with the subcommand's name first. For "stream", "--keys",
// "k.key", "--count", "100", "numbers.txt" the first word picks the entry of stream, and its
// options and its one form are what the words are then parsed against. Nothing is run here: the
// `run` member of the entry is left to the caller.
BatchArguments parseSubcommandArguments(const std::vector<std::string>& args) {
  // The test for an empty list guards args[0], which is undefined on an empty vector. No words at
  // all therefore end as a null pointer, just as an unknown name does, and the next line handles
  // both cases.
  const SubcommandSpec* subcommand = args.empty() ? nullptr : findSubcommand(args[0]);
  // This comes before any option is looked at, since without an entry there is no list of options
  // to check them against. The error points to the program's help because no subcommand is known
  // whose help could be named. The text does not repeat the word that was given, as it also has to
  // fit the case where there was none.
  if (subcommand == nullptr) throw UsageError{"no such subcommand", UsageError::Help::OfTheProgram};
  // The words go on whole, with the subcommand's name still at index 0, so parseCommandArguments()
  // has to be given a list that starts with the name and not with the first option. Only the
  // `command` part of the entry goes with them: the summary, description, example and run function
  // play no part in parsing.
  return parseCommandArguments(subcommand->command, args);
}

}  // namespace morv

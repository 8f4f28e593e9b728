/*
 * Builds the help and usage texts from the subcommand table, so that a form or an option added to
 * the table shows in the usage lines and option rows with no change here. Usage lines, paragraphs
 * and option rows go through wrapped(), which breaks lines between words; its callers decide what
 * counts as one word and how far the later lines are indented. The builders return whole strings
 * and keep no state between calls; RunHelpSubcommand is the one that writes, to host.out.
 */
#include "batch/subcommand_help.h"

#include <algorithm>

#include "batch/batch_io.h"
#include "batch/subcommands.h"

namespace morv {

namespace {

constexpr std::size_t kHelpWidth = 79;
// programHelp() also spells this name out in its literal text, so a new name has to go in there
// too.
constexpr std::string_view kProgram = "morvathelin";

// Words put on lines of at most kHelpWidth columns: the first after `first`, the others after
// blanks as wide as `indent`.
std::string wrapped(const std::vector<std::string>& words, std::string_view first,
                    std::size_t indent) {
  std::string text(first);
  std::size_t lineStart = 0;
  bool lineEmpty = false;
  for (const std::string& word : words) {
    // The 1 is the blank before the word, and lineStart lies before the indent, so the indent
    // counts as columns: on a line of 70 columns a word of 8 still fits (79), while one of 9 goes
    // to the next line. A word too long for a line is not split and runs past the width.
    if (!lineEmpty && text.size() - lineStart + 1 + word.size() > kHelpWidth) {
      text += '\n';
      lineStart = text.size();
      text.append(indent, ' ');
      lineEmpty = true;
    }
    if (!lineEmpty) text += ' ';
    text += word;
    lineEmpty = false;
  }
  return text + '\n';
}

// One form as the usage shows it, after `lead` ("Usage: " or its blanks).
std::string formUsage(const CommandSpec& command, const FormSpec& form, std::string_view lead) {
  std::vector<std::string> words;
  for (const FormOption& use : form.options) {
    // The result is used without a test, so each option a form names must also stand in
    // command.options.
    const OptionSpec& option = *findOption(command, use.name);
    // Option and value make one word here, so no line break parts --keys from KEYFILE.
    std::string word(option.name);
    if (!option.valueName.empty()) word += " " + std::string(option.valueName);
    words.push_back(use.required ? word : "[" + word + "]");
  }
  if (!form.positionals.empty()) words.emplace_back(form.positionals);
  const std::string first =
      std::string(lead) + std::string(kProgram) + " " + std::string(command.name);
  return wrapped(words, first, lead.size() + kProgram.size() + 1 + command.name.size() + 1);
}

// The words of a text, apart at its blanks.
std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t blank = std::min(text.find(' ', start), text.size());
    // Two blanks in a row give no empty word. After the last word `blank` is the text's size, and
    // the step past it ends the loop.
    if (blank > start) words.emplace_back(text.substr(start, blank - start));
    start = blank + 1;
  }
  return words;
}

// A paragraph of text on lines of at most kHelpWidth columns.
std::string paragraph(std::string_view text) {
  std::vector<std::string> words = wordsOf(text);
  // The first word goes in as `first`, since wrapped() would put a blank before it at the start of
  // the paragraph.
  const std::string first = words.empty() ? "" : words.front();
  if (!words.empty()) words.erase(words.begin());
  return wrapped(words, first, 0);
}

std::string optionTag(const OptionSpec& option) {
  // The four blanks are as wide as "-k, ", which keeps the long names in one column.
  std::string tag = option.shortName != 0 ? std::string("-") + option.shortName + ", " : "    ";
  tag += option.name;
  if (!option.valueName.empty()) tag += " " + std::string(option.valueName);
  return tag;
}

}  // namespace

std::string subcommandHelp(const SubcommandSpec& subcommand) {
  const CommandSpec& command = subcommand.command;
  std::string text;
  for (const FormSpec& form : command.forms) {
    text += formUsage(command, form, text.empty() ? "Usage: " : "       ");
  }
  text += "\n" + paragraph(subcommand.description) + "\nOptions:\n";
  std::vector<std::pair<std::string, std::string_view>> rows;
  for (const OptionSpec& option : command.options)
    rows.emplace_back(optionTag(option), option.help);
  rows.emplace_back("-h, --help", "prints this help");
  std::size_t column = 0;
  for (const auto& row : rows) column = std::max(column, row.first.size());
  for (const auto& [tag, help] : rows) {
    // wrapped() adds one more blank before the help: with a column of 18, a tag of 10 takes 2 + 10
    // + 9 + 1 = 22 columns, the same as the indent of the lines below it.
    text +=
        wrapped(wordsOf(help), "  " + tag + std::string(column - tag.size() + 1, ' '), column + 4);
  }
  // The example is not wrapped, so one of more than 77 characters would pass the 79 columns.
  text += "\nExample:\n  " + std::string(subcommand.example) + "\n";
  return text;
}

std::string programHelp() {
  std::string text = "Usage: morvathelin [--drive L=DIR]...\n";
  for (const SubcommandSpec& subcommand : subcommands()) {
    for (const FormSpec& form : subcommand.command.forms) {
      text += formUsage(subcommand.command, form, "       ");
    }
  }
  text +=
      "       morvathelin --help | --version\n"
      "\n"
      "Without a subcommand, runs the interactive program in this terminal (80 x 25).\n"
      "Drive C: is the directory the program was started in; --drive maps another\n"
      "letter to a directory (for example --drive A=/media/usb). Other letters name\n"
      "no drive.\n"
      "\n"
      "Subcommands, for scripts and pipes:\n";
  std::size_t column = 0;
  for (const SubcommandSpec& s : subcommands()) column = std::max(column, s.command.name.size());
  for (const SubcommandSpec& s : subcommands()) {
    // Summaries are not wrapped either: with names of at most 7 letters they start after 11
    // columns, which leaves them 68.
    text += "  " + std::string(s.command.name) +
            std::string(column - s.command.name.size() + 2, ' ') + std::string(s.summary) + "\n";
  }
  text += "\n" + paragraph(
                     "Those with --keys load and accept the key file KEYFILE and warm the "
                     "generator up as the menu does. Try 'morvathelin SUBCOMMAND --help' for "
                     "one's options and an example.");
  return text;
}

std::string usageErrorText(std::string_view problem, std::string_view subcommand) {
  std::string help(kProgram);
  if (!subcommand.empty()) help += " " + std::string(subcommand);
  return std::string(kProgram) + ": " + std::string(problem) + "\nTry '" + help +
         " --help' for more information.\n";
}

int RunHelpSubcommand(const BatchArguments& arguments, BatchHost& host) {
  if (arguments.positionals.empty()) {
    host.out << programHelp();
  } else {
    const std::string& name = arguments.positionals[0];
    const SubcommandSpec* subcommand = findSubcommand(name);
    if (subcommand == nullptr) {
      // A name that is no subcommand has no help of its own to point to, hence the program's.
      throw UsageError{"unknown subcommand '" + name + "'", UsageError::Help::OfTheProgram};
    }
    host.out << subcommandHelp(*subcommand);
  }
  flushStandardOutput(host.out);
  return 0;
}

}  // namespace morv

/*
 * Chooses the notice by trying its wordings from the longest to the shortest. Each is wrapped at
 * the given width, and the first whose lines fit the height is returned. When none fits, the last
 * wording is cut into pieces instead, so words may break. Negative sizes count as zero for the
 * fitting.
 */
#include "terminal/size_notice.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

namespace morv {

namespace {

// Wraps each paragraph at blanks into lines of at most `width`; nothing when a word is longer.
std::optional<std::vector<std::string>> wrapped(const std::vector<std::string>& paragraphs,
                                                std::size_t width) {
  std::vector<std::string> lines;
  for (const std::string& paragraph : paragraphs) {
    std::string line;
    std::size_t start = 0;
    while (start < paragraph.size()) {
      // Without a further blank, find gives npos and the minimum makes that the paragraph's end;
      // start then lands past it and the loop stops.
      const std::size_t end = std::min(paragraph.find(' ', start), paragraph.size());
      const std::string_view word = std::string_view(paragraph).substr(start, end - start);
      start = end + 1;
      // One word too long rejects the whole wording, so that the caller moves on to a shorter one.
      if (word.size() > width) return std::nullopt;
      // The 1 is the joining blank: at width 12, "Enter: go" and "on" make 9 + 1 + 2 = 12 and
      // share a line.
      if (!line.empty() && line.size() + 1 + word.size() > width) {
        lines.push_back(line);
        line.clear();
      }
      if (!line.empty()) line += ' ';
      line += word;
    }
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The words cut into pieces of `width`, one to a line, as many as `rows` take.
std::vector<std::string> cutToFit(const std::string& text, std::size_t width, std::size_t rows) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size() && lines.size() < rows) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    // At width 4, "Enter:" becomes "Ente" and "r:"; a following word starts a new line even where
    // room is left.
    for (std::size_t piece = start; piece < end && lines.size() < rows; piece += width) {
      lines.push_back(text.substr(piece, std::min(width, end - piece)));
    }
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::vector<std::string> sizeNoticeLines(int columns, int rows) {
  const std::string size = std::to_string(columns) + " by " + std::to_string(rows);
  const std::string compact = std::to_string(columns) + " x " + std::to_string(rows);
  const std::vector<std::vector<std::string>> wordings = {
      {"Morvathelin needs a terminal of 80 columns by 25 rows.",
       "This one is " + size + ": make it larger, or press Enter to go on anyway."},
      {"Needs 80 x 25, this is " + compact + ": make it larger, or press Enter to go on."},
      {"Needs 80 x 25: resize, or press Enter"},
      {"Press Enter to go on"},
      {"Enter: go on"},
  };
  const auto width = static_cast<std::size_t>(std::max(columns, 0));
  const auto height = static_cast<std::size_t>(std::max(rows, 0));
  for (const auto& wording : wordings) {
    const auto lines = wrapped(wording, width);
    if (lines && lines->size() <= height) return *lines;
  }
  // With no columns the step in cutToFit would be 0, giving an empty line for every row.
  if (width == 0) return {};
  return cutToFit(wordings.back().front(), width, height);
}

}  // namespace morv

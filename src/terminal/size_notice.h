#pragma once
// What a terminal too small for the 80 x 25 screen shows in its place: a notice wrapped to the
// terminal's width that keeps the way to go on (press Enter) on the screen however small it is.

#include <string>
#include <vector>

namespace morv {

// The lines of the notice for a terminal of `columns` by `rows`: the longest of its wordings
// whose words, wrapped at blanks, fit in that many lines of that width. Every wording says that
// Enter goes on, and down to 12 x 1 (or 6 x 2) one fits whole; below that the shortest wording's
// words are cut at the width, which keeps "Enter" on the screen down to 5 x 1. No line is longer
// than `columns`, and there are never more lines than `rows`.
std::vector<std::string> sizeNoticeLines(int columns, int rows);

}  // namespace morv

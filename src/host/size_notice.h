#pragma once
// What a terminal too small for the 80 x 25 screen shows in its place: a notice wrapped to the
// terminal's width that keeps the way to go on (press Enter) on the screen however small it is.

#include <string>
#include <vector>

namespace morv {

// The lines of the notice for a terminal of `columns` by `rows`: the longest of its wordings
// whose words, wrapped at blanks, fit in that many lines of that width. Down to 12 x 1 (or 6 x
// 2) a wording fits whole, and every one of them says that Enter goes on; below that the shortest
// wording's words are cut at the width. No line is longer than `columns`, and there are never
// more lines than `rows`.
std::vector<std::string> sizeNoticeLines(int columns, int rows);

}  // namespace morv

#pragma once
// The lines the batch tool tells its failures and counts in.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/failure.h"

namespace morv {

// The line a failure is told in: the file it is about (as shownName shows it), then its text.
std::string failureLine(const Failure& failure);

// A count and its noun, plural but for 1: "1 file", "2,000 files".
std::string countOf(std::size_t count, std::string_view noun);

}  // namespace morv

/*
 * Words failures and counts for the lines shown to the user.
 */
#include "batch/batch_messages.h"

#include "text/report_numbers.h"
#include "text/shown_name.h"

namespace morv {

std::string failureLine(const Failure& failure) {
  if (failure.path().empty()) return failure.unixText();
  return shownName(failure.path()) + ": " + failure.unixText();
}

std::string countOf(std::size_t count, std::string_view noun) {
  // Plurals only append "s", so the noun must allow it; 0 gives "0 files".
  return groupedDigits(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace morv

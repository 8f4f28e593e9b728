/*
 * Builds the summary of a negative stream check from its counts, as separate items or as those
 * items joined into one row.
 */
#include "generator/negative_check.h"

#include "text/number_text.h"

namespace morv {

std::vector<std::string> summaryRowItems(const NegativeStreamCounts& counts) {
  const double iterations = counts.iterations();
  // Returning here also keeps zero iterations from the division below, since an error is only
  // recorded together with an iteration.
  if (!counts.errorsFound())
    return {"There Were No Errors In", numberPrintForm(iterations), " Iterations"};
  const double total = counts.total();
  const double percent = (total / iterations) * 100;
  return {"There Were",      numberPrintForm(total),     " In", numberPrintForm(iterations),
          " Iterations, Or", formatField(percent, 2, 4), "%"};
}

std::string summaryRowText(const NegativeStreamCounts& counts) {
  std::string row;
  for (const std::string& item : summaryRowItems(counts)) row += item;
  return row;
}

}  // namespace morv

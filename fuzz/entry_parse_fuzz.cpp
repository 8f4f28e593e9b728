// Typed entries and file items on any bytes. A number that parses is finite and prints with its
// number text, which parses back to a number that prints the same; where the value has at most
// 15 significant digits the text gives it back exactly. The file reading of a number agrees with
// the typed one wherever the line holds no blank, and a text item survives being quoted.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/failure.h"
#include "fuzz_support.h"
#include "text/entry_parse.h"
#include "text/number_text.h"

namespace {

using morv::fuzz::check;

// The significant digits of the shortest decimal that reads back as the value.
int shortestSignificantDigits(double value) {
  char buffer[40];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  int digits = 0;
  for (const char* p = buffer; p != written.ptr && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') ++digits;
  }
  return digits;
}

void checkNumber(std::string_view line) {
  const morv::NumberEntry entry = morv::ParseNumberEntry(line);
  const bool noBlanks = line.find_first_of(" \t") == std::string_view::npos;
  if (noBlanks) {
    // The file's reading takes the same number from a line the typed reading accepts whole.
    if (entry.outcome == morv::EntryOutcome::Value) {
      double leading = 0;
      try {
        leading = morv::parseLeadingNumber(line);
      } catch (const morv::Failure& failure) {
        check(false, "a typed number reads from a file item", failure.what());
      }
      check(leading == entry.value && std::signbit(leading) == std::signbit(entry.value),
            "a file item reads the number a typed line does");
    } else if (entry.outcome == morv::EntryOutcome::EntryOverflow) {
      bool overflowed = false;
      try {
        morv::parseLeadingNumber(line);
      } catch (const morv::Failure&) {
        overflowed = true;
      }
      check(overflowed, "a file item overflows where a typed line does");
    }
  }
  if (entry.outcome != morv::EntryOutcome::Value) return;
  const double value = entry.value;
  check(std::isfinite(value), "a parsed number is finite");
  check(!(value == 0 && std::signbit(value) && line.find('-') == std::string_view::npos),
        "a negative zero needs a minus sign");

  const std::string text = morv::NumberText(value);
  const morv::NumberEntry back = morv::ParseNumberEntry(text);
  if (back.outcome == morv::EntryOutcome::EntryOverflow) {
    // Only next to the largest double does the 15-digit rounding pass beyond the range.
    check(text.substr(1) == "1.79769313486232D+308",
          "only the largest numbers print past the range", text);
    return;
  }
  check(back.outcome == morv::EntryOutcome::Value, "a number text parses", text);
  check(morv::NumberText(back.value) == text, "a number text is its own value's text", text);
  if (shortestSignificantDigits(value) <= 15) {
    check(back.value == value, "a number of at most 15 digits prints back exactly", text);
  }
}

void checkText(std::string_view line) {
  const morv::TextEntry entry = morv::ParseTextEntry(line);
  if (entry.outcome != morv::EntryOutcome::Value) return;
  check(entry.text.size() <= line.size(), "a text item is taken from the line");
  if (entry.text.find('"') != std::string::npos) return;
  const morv::TextEntry quoted = morv::ParseTextEntry("\"" + entry.text + "\"");
  check(quoted.outcome == morv::EntryOutcome::Value && quoted.text == entry.text,
        "a text item reads back from its quoted form", entry.text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  checkNumber(line);
  checkText(line);
  try {
    const double leading = morv::parseLeadingNumber(line);
    check(std::isfinite(leading), "a leading number is finite");
  } catch (const morv::Failure& failure) {
    check(std::string_view(failure.what()) == morv::kOverflow, "a file item fails only by Overflow",
          failure.what());
  }
  return 0;
}

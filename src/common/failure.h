#pragma once
// The one exception type for the system's failures: a file that cannot be opened or written, a
// division by zero, an overflow, a table size out of range. It is thrown where the failure happens
// and caught in one place (the shell routes it by its error guard; the batch tool prints it).
// Wrong answers at prompts are not failures.

#include <stdexcept>
#include <string>

namespace morv {

class Failure final : public std::runtime_error {
 public:
  explicit Failure(const std::string& what) : std::runtime_error(what) {}
};

// The texts the arithmetic failures carry.
inline constexpr const char* kDivisionByZero = "Division by zero";
inline constexpr const char* kOverflow = "Overflow";

}  // namespace morv

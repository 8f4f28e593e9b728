#pragma once
// The check of tests that expect one of the program's failures: the statement must throw a
// morv::Failure whose text is exactly the one given. A statement that ends normally, or throws
// another std::exception, fails the check with what happened instead.
//
//   EXPECT_FAILURE(parseKeyFile(""), "Input past end of file");
//
// EXPECT_FAILURE_OF checks the kind instead, and the words the batch tool prints
// (Failure::unixText):
//
//   EXPECT_FAILURE_OF(readAnyFile("none", 10), FailureKind::FileNotFound, "No such file or
//   directory");

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <string_view>

#include "common/failure.h"

namespace morv::test {

// Runs `action` and tells whether it threw a Failure with exactly `expected` as its text.
template <typename Action>
::testing::AssertionResult failsWith(Action&& action, std::string_view expected) {
  try {
    action();
  } catch (const Failure& failure) {
    if (failure.what() == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "failed with \"" << failure.what() << "\", expected \"" << expected << "\"";
  } catch (const std::exception& other) {
    return ::testing::AssertionFailure() << "threw an exception that is not a Failure (\""
                                         << other.what() << "\"), expected \"" << expected << "\"";
  }
  return ::testing::AssertionFailure() << "did not fail, expected \"" << expected << "\"";
}

// Runs `action` and tells whether it threw a Failure of `kind` whose Unix text is `expected`.
template <typename Action>
::testing::AssertionResult failsAs(Action&& action, FailureKind kind, std::string_view expected) {
  try {
    action();
  } catch (const Failure& failure) {
    if (failure.kind() == kind && failure.unixText() == expected) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "failed with \"" << failure.unixText() << "\" (kind "
           << static_cast<int>(failure.kind()) << "), expected \"" << expected << "\" (kind "
           << static_cast<int>(kind) << ")";
  } catch (const std::exception& other) {
    return ::testing::AssertionFailure() << "threw an exception that is not a Failure (\""
                                         << other.what() << "\"), expected \"" << expected << "\"";
  }
  return ::testing::AssertionFailure() << "did not fail, expected \"" << expected << "\"";
}

}  // namespace morv::test

// Non-fatal: the test goes on after a mismatch. Messages can be streamed after it, as after any
// EXPECT_. A statement with a comma outside parentheses goes in a lambda and failsWith instead.
#define EXPECT_FAILURE(statement, expected) \
  EXPECT_TRUE(::morv::test::failsWith([&] { statement; }, (expected)))
#define EXPECT_FAILURE_OF(statement, kind, expected) \
  EXPECT_TRUE(::morv::test::failsAs([&] { statement; }, (kind), (expected)))

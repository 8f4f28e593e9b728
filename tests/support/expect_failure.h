#pragma once
// The checks of tests that expect one of the program's failures. Callers decide by a failure's
// kind and show its text, so both are the contract: the statement must throw a morv::Failure of
// exactly the kind and the text given. A statement that ends normally, or throws another
// std::exception, fails the check with what happened instead.
//
//   EXPECT_FAILURE(toInt16(40000.0), FailureKind::Overflow, "Overflow");
//
// EXPECT_UNIX_FAILURE checks the words the batch tool prints (Failure::unixText) instead of the
// menu's:
//
//   EXPECT_UNIX_FAILURE(readAnyFile("none", 10), FailureKind::FileNotFound,
//                       "No such file or directory");
//
// EXPECT_PROBLEM checks the answer of a check that tells a problem before a run
// (std::optional<Failure>) the same way.

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "common/failure.h"

namespace morv::test {

// The kind's name as the code spells it, for the messages of the checks.
inline const char* kindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::Other: return "Other";
    case FailureKind::BadFileName: return "BadFileName";
    case FailureKind::InvalidDrive: return "InvalidDrive";
    case FailureKind::PathNotFound: return "PathNotFound";
    case FailureKind::FileNotFound: return "FileNotFound";
    case FailureKind::AccessDenied: return "AccessDenied";
    case FailureKind::ReadOnlyFileSystem: return "ReadOnlyFileSystem";
    case FailureKind::WriteProtected: return "WriteProtected";
    case FailureKind::DiskFull: return "DiskFull";
    case FailureKind::FileError: return "FileError";
    case FailureKind::IsDirectory: return "IsDirectory";
    case FailureKind::IsBlockDevice: return "IsBlockDevice";
    case FailureKind::IsSocket: return "IsSocket";
    case FailureKind::OutputChanged: return "OutputChanged";
    case FailureKind::OutputExists: return "OutputExists";
    case FailureKind::IsProtected: return "IsProtected";
    case FailureKind::AlreadyClosed: return "AlreadyClosed";
    case FailureKind::DivisionByZero: return "DivisionByZero";
    case FailureKind::Overflow: return "Overflow";
    case FailureKind::SubscriptOutOfRange: return "SubscriptOutOfRange";
    case FailureKind::InputPastEnd: return "InputPastEnd";
    case FailureKind::TooLarge: return "TooLarge";
    case FailureKind::NotAKeyFile: return "NotAKeyFile";
    case FailureKind::BadModulus: return "BadModulus";
    case FailureKind::BadBlockSize: return "BadBlockSize";
    case FailureKind::NeedsEightBits: return "NeedsEightBits";
    case FailureKind::WrongKeys: return "WrongKeys";
  }
  return "?";
}

// Whether `failure` is of `kind` with `text` as what() (or, with `unixWords`, as unixText()).
inline ::testing::AssertionResult isFailure(const Failure& failure, FailureKind kind,
                                            std::string_view expected, bool unixWords = false) {
  const std::string text = unixWords ? failure.unixText() : failure.what();
  if (failure.kind() == kind && text == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "failed with " << kindName(failure.kind()) << " \"" << text << "\", expected "
         << kindName(kind) << " \"" << expected << "\"";
}

// Runs `action` and tells whether it threw a Failure of `kind` with `expected` as its text (or,
// with `unixWords`, as its Unix text).
template <typename Action>
::testing::AssertionResult failsWith(Action&& action, FailureKind kind, std::string_view expected,
                                     bool unixWords = false) {
  try {
    action();
  } catch (const Failure& failure) {
    return isFailure(failure, kind, expected, unixWords);
  } catch (const std::exception& other) {
    return ::testing::AssertionFailure()
           << "threw an exception that is not a Failure (\"" << other.what() << "\"), expected "
           << kindName(kind) << " \"" << expected << "\"";
  }
  return ::testing::AssertionFailure()
         << "did not fail, expected " << kindName(kind) << " \"" << expected << "\"";
}

// Whether a check found the problem of `kind` with `expected` as its text.
inline ::testing::AssertionResult isProblem(const std::optional<Failure>& problem, FailureKind kind,
                                            std::string_view expected) {
  if (!problem) {
    return ::testing::AssertionFailure()
           << "found no problem, expected " << kindName(kind) << " \"" << expected << "\"";
  }
  return isFailure(*problem, kind, expected);
}

}  // namespace morv::test

// Non-fatal: the test goes on after a mismatch. Messages can be streamed after it, as after any
// EXPECT_. A statement with a comma outside parentheses goes in a lambda and failsWith instead.
#define EXPECT_FAILURE(statement, kind, expected) \
  EXPECT_TRUE(::morv::test::failsWith([&] { statement; }, (kind), (expected)))
#define EXPECT_UNIX_FAILURE(statement, kind, expected) \
  EXPECT_TRUE(::morv::test::failsWith([&] { statement; }, (kind), (expected), true))
#define EXPECT_PROBLEM(check, kind, expected) \
  EXPECT_TRUE(::morv::test::isProblem((check), (kind), (expected)))

/*
 * Gives a failure its text, either from the fixed table by kind or from the caller, and adds
 * details to failures already built. about, causedBy and retold leave the object they are called
 * on as it is and return an altered copy, so calls can be chained and the last result thrown.
 * Order matters for retold: an error number added before it is lost, one added after it takes over
 * unixText again.
 */
#include "common/failure.h"

#include <system_error>

namespace morv {

const char* failureText(FailureKind kind) noexcept {
  // No default label, so a compiler that checks enum switches can report a new kind left out here.
  switch (kind) {
    case FailureKind::BadFileName: return kBadFileName;
    case FailureKind::InvalidDrive: return kInvalidDrive;
    case FailureKind::PathNotFound: return kPathNotFound;
    case FailureKind::FileNotFound: return kFileNotFound;
    case FailureKind::AccessDenied: return kAccessDenied;
    case FailureKind::ReadOnlyFileSystem: return kReadOnlyFileSystem;
    case FailureKind::WriteProtected: return kWriteProtected;
    case FailureKind::DiskFull: return kDiskFull;
    case FailureKind::IsDirectory: return kIsDirectory;
    case FailureKind::IsBlockDevice: return kIsBlockDevice;
    case FailureKind::IsSocket: return kIsSocket;
    case FailureKind::OutputChanged: return kOutputChanged;
    case FailureKind::OutputExists: return kOutputExists;
    case FailureKind::AlreadyClosed: return kFileAlreadyClosed;
    case FailureKind::DivisionByZero: return kDivisionByZero;
    case FailureKind::Overflow: return kOverflow;
    case FailureKind::SubscriptOutOfRange: return kSubscriptOutOfRange;
    case FailureKind::InputPastEnd: return kInputPastEnd;
    case FailureKind::Other:
    case FailureKind::FileError:
    case FailureKind::IsProtected:
    case FailureKind::TooLarge:
    case FailureKind::NotAKeyFile:
    case FailureKind::BadModulus:
    case FailureKind::BadBlockSize:
    case FailureKind::NeedsEightBits:
    case FailureKind::WrongKeys: return "";
  }
  // Reached only by a value that is no enumerator; never null, which std::runtime_error could not
  // take.
  return "";
}

Failure::Failure(FailureKind kind) : std::runtime_error(failureText(kind)), kind_(kind) {}

Failure::Failure(FailureKind kind, const std::string& text)
    : std::runtime_error(text), kind_(kind) {}

Failure::Failure(const std::string& text) : std::runtime_error(text), kind_(FailureKind::Other) {}

Failure Failure::about(const std::string& path) const {
  Failure named = *this;
  // The first name wins: about("a").about("b") keeps "a".
  if (named.path_.empty()) named.path_ = path;
  return named;
}

Failure Failure::causedBy(int error) const {
  Failure caused = *this;
  caused.systemError_ = error;
  return caused;
}

std::string Failure::unixText() const {
  if (systemError_ == 0) return what();
  return std::generic_category().message(systemError_);
}

Failure Failure::retold(const std::string& text) const {
  // Built afresh because a std::runtime_error's text cannot be replaced; the path must therefore
  // be carried over by hand.
  Failure told(kind_, text);
  told.path_ = path_;
  return told;
}

}  // namespace morv

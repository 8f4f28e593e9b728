#pragma once
// Files that pass every call on to other files (real ones, over a temporary directory) until told
// to fail: the n-th write to a created file, its close (standing for a failed sync or rename), the
// creation itself, or the read of a named file. The faults throw the Failure texts the real files
// throw, with the error number the system would report for them, and leave the real file in the
// state a real failure at that point would: a failed write or close abandons the real writer,
// whose temporary file then goes. FaultyFiles serve the batch tool; FaultyDrives the dialogues,
// whose listings pass on untouched.

#include <cerrno>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/failure.h"
#include "files/drives.h"
#include "files/files.h"
#include "files/posix_file.h"

namespace morv::test {

// The faults over `target`, for an interface `Served` of files: Files, or Drives.
template <typename Served>
class FaultsOver : public Served {
 public:
  explicit FaultsOver(Served& target) : target_(target) {}

  // Every file created from now on fails its n-th write (counting from 1) with `text`: none of
  // that write's bytes reach the real writer, which is then abandoned.
  void failWrite(std::size_t n, std::string text = kDiskFull) {
    writeFault_ = WriteFault{n, std::move(text)};
  }
  // Every file created from now on fails its close() with `text` and abandons the real writer,
  // as a failed sync or rename would.
  void failClose(std::string text = kDiskFull) { closeFault_ = std::move(text); }
  // createFile fails with `text` before asking the real drives.
  void failCreate(std::string text = kAccessDenied) { createFault_ = std::move(text); }
  // readFile of exactly `typedName` fails with `text` before asking the real drives.
  void failRead(std::string typedName, std::string text = kAccessDenied) {
    readFault_ = ReadFault{std::move(typedName), std::move(text)};
  }
  // Clears every fault; files created before keep theirs.
  void heal() {
    writeFault_.reset();
    closeFault_.reset();
    createFault_.reset();
    readFault_.reset();
  }

  InputFile readInput(std::string_view typedName, std::size_t maxBytes) override {
    if (readFault_ && readFault_->typedName == typedName) {
      throw faultOf(readFault_->text).about(std::string(typedName));
    }
    return target_.readInput(typedName, maxBytes);
  }

  std::unique_ptr<OutputFile> createOutput(std::string_view typedName,
                                           const OutputRules& rules) override {
    const std::string name(typedName);
    if (createFault_) throw faultOf(*createFault_).about(name);
    return std::make_unique<FaultyFile>(name, target_.createOutput(typedName, rules), writeFault_,
                                        closeFault_);
  }

  // The failure a real drive throws with that text: of the kind whose text it is, with the error
  // number the system reports for it where the kind comes from one.
  static Failure faultOf(const std::string& text) {
    const struct {
      FailureKind kind;
      int systemError;
    } kinds[] = {{FailureKind::BadFileName, 0},
                 {FailureKind::InvalidDrive, 0},
                 {FailureKind::PathNotFound, ENOENT},
                 {FailureKind::FileNotFound, ENOENT},
                 {FailureKind::AccessDenied, EACCES},
                 {FailureKind::WriteProtected, EACCES},
                 {FailureKind::ReadOnlyFileSystem, EROFS},
                 {FailureKind::DiskFull, ENOSPC},
                 {FailureKind::IsDirectory, 0},
                 {FailureKind::OutputExists, 0}};
    for (const auto& [kind, systemError] : kinds) {
      if (text == failureText(kind)) return Failure(kind).causedBy(systemError);
    }
    return Failure(FailureKind::FileError, text);
  }

  std::map<std::string, Failure> completeFolder(std::string_view typedFolder) override {
    return target_.completeFolder(typedFolder);
  }

 protected:
  Served& target_;

 private:
  struct WriteFault {
    std::size_t n = 1;
    std::string text;
  };
  struct ReadFault {
    std::string typedName;
    std::string text;
  };

  class FaultyFile final : public OutputFile {
   public:
    FaultyFile(std::string name, std::unique_ptr<OutputFile> file,
               std::optional<WriteFault> writeFault, std::optional<std::string> closeFault)
        : name_(std::move(name)),
          file_(std::move(file)),
          writeFault_(std::move(writeFault)),
          closeFault_(std::move(closeFault)) {}

    void write(std::string_view bytes) override {
      if (!file_) throw Failure(FailureKind::AlreadyClosed).about(name_);
      if (writeFault_ && ++writes_ == writeFault_->n) fail(writeFault_->text);
      file_->write(bytes);
    }

    void close() override {
      if (!file_) throw Failure(FailureKind::AlreadyClosed).about(name_);
      if (closeFault_) fail(*closeFault_);
      file_->close();
    }

    bool privacyRefused() const override { return file_ && file_->privacyRefused(); }

   private:
    [[noreturn]] void fail(const std::string& text) {
      file_.reset();
      throw faultOf(text).about(name_);
    }

    std::string name_;
    std::unique_ptr<OutputFile> file_;  // empty once a fault abandoned it
    std::optional<WriteFault> writeFault_;
    std::optional<std::string> closeFault_;
    std::size_t writes_ = 0;
  };

  std::optional<WriteFault> writeFault_;
  std::optional<std::string> closeFault_;
  std::optional<std::string> createFault_;
  std::optional<ReadFault> readFault_;
};

class FaultyFiles final : public FaultsOver<Files> {
 public:
  using FaultsOver::FaultsOver;
};

class FaultyDrives final : public FaultsOver<Drives> {
 public:
  using FaultsOver::FaultsOver;

  DirectoryListing list(std::string_view driveText) override { return target_.list(driveText); }
};

}  // namespace morv::test

// The drives' name resolution on any typed name, over a small tree of real directories: drive C,
// drive A beside it, and files outside both. Whatever the bytes, a file read comes from the
// drive the name names, a file created lands inside that drive's directory, and nothing outside
// the drives changes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "files/disk_drives.h"
#include "files/dos_path.h"
#include "fuzz_support.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using morv::fuzz::check;

constexpr std::string_view kCreated = "created by the fuzz run";

std::string readWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each file says where it is: "C:" and "A:" files by their drive, the others "outside".
class Tree final {
 public:
  Tree() {
    const std::map<std::string, std::string> files = {
        {"c/KEYS.TXT", "C: KEYS.TXT"},
        {"c/Folder/INNER.TXT", "C: Folder/INNER.TXT"},
        {"c/Folder/Deeper/LAST.KEY", "C: Folder/Deeper/LAST.KEY"},
        {"c/same.txt", "C: same.txt"},
        {"c/SAME.TXT", "C: SAME.TXT"},
        {"c/\xc3\x87TE.TXT", "C: CP437 80"},
        {"c/.hidden", "C: .hidden"},
        {"a/KEYS.TXT", "A: KEYS.TXT"},
        {"a/Sub/A.TXT", "A: Sub/A.TXT"},
        {"OUTSIDE.TXT", "outside"},
        {"KEYS.TXT", "outside"},
        {"c2/KEYS.TXT", "outside"},
    };
    for (const auto& [relative, bytes] : files) dir_.write(relative, bytes);
    fs::create_directories(dir_.path() / "c" / "Empty");
    snapshot_ = contents();
    drives_ = std::make_unique<morv::DiskDrives>(
        dir_.path() / "c", std::map<char, fs::path>{{'A', dir_.path() / "a"}});
  }

  morv::DiskDrives& drives() { return *drives_; }
  const fs::path& top() const { return dir_.path(); }

  // Every file below the top by its path relative to it.
  std::map<std::string, std::string> contents() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      if (entry.is_regular_file()) {
        found[fs::relative(entry.path(), dir_.path()).string()] = readWhole(entry.path());
      }
    }
    return found;
  }

  // After a create: the files that changed must all lie in the drive's folder; then the tree is
  // put back as it was.
  void checkAndRestore(char drive) {
    const std::string folder = drive == 'A' ? "a/" : "c/";
    const auto now = contents();
    for (const auto& [relative, bytes] : now) {
      const auto before = snapshot_.find(relative);
      if (before != snapshot_.end() && before->second == bytes) continue;
      check(relative.compare(0, folder.size(), folder) == 0, "a created file lies inside its drive",
            relative);
      if (before == snapshot_.end()) {
        fs::remove(top() / relative);
      } else {
        dir_.write(relative, before->second);
      }
    }
    for (const auto& [relative, bytes] : snapshot_) {
      check(now.count(relative) == 1, "creating a file removes none", relative);
    }
  }

 private:
  morv::test::TempDir dir_;
  std::map<std::string, std::string> snapshot_;
  std::unique_ptr<morv::DiskDrives> drives_;
};

Tree& tree() {
  static Tree made;
  return made;
}

// The drive a name names, when it names one of ours.
char driveOf(std::string_view name) {
  try {
    const morv::DosPath path = morv::parseDosPath(name);
    return path.drive.value_or('C');
  } catch (const morv::Failure&) {
    return 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morv::fuzz::Input input(data, size);
  const std::uint8_t action = input.byte();
  const std::string name(input.rest());
  Tree& files = tree();
  const char drive = driveOf(name);

  switch (action % 3) {
    case 0: {
      std::string bytes;
      try {
        bytes = files.drives().readFile(name, 4096);
      } catch (const morv::Failure&) {
        return 0;
      }
      check(drive == 'C' || drive == 'A', "a file is read only through a drive", name);
      check(bytes.compare(0, 3, std::string{drive, ':', ' '}) == 0,
            "a file read comes from the drive named", name + " gave " + bytes);
      break;
    }
    case 1: {
      try {
        const morv::DirectoryListing listing = files.drives().list(name);
        const auto listed = morv::parseDriveText(name);
        check(listed && (*listed == 'C' || *listed == 'A'), "only a drive text lists", name);
        for (const auto& entry : listing.entries) {
          check(!entry.name.empty() || !entry.extension.empty(), "a listed entry has a name");
        }
      } catch (const morv::Failure&) {
      }
      break;
    }
    default: {
      try {
        const std::unique_ptr<morv::OutputFile> file =
            files.drives().createFile(name, morv::FileAccess::Shared);
        file->write(kCreated);
        file->close();
        check(drive == 'C' || drive == 'A', "a file is created only through a drive", name);
      } catch (const morv::Failure&) {
      }
      files.checkAndRestore(drive);
      break;
    }
  }
  return 0;
}

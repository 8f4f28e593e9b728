#pragma once

#include <filesystem>
#include <string>

namespace morv::test {

// A fresh directory under the system's temporary directory, removed with all it holds.
class TempDir final {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file below the directory, creating folders on the way.
  void write(const std::string& relative, const std::string& bytes) const;
  // The bytes of a file below the directory.
  std::string read(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

}  // namespace morv::test

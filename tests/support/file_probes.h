#pragma once
// What the file tests look at: every name in a folder (hidden temporary files included) and a
// file's permission bits.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace morv::test {

// A read limit that never cuts a file short.
inline constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// The names in the folder, hidden ones included, in order.
inline std::vector<std::string> allNamesIn(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The same names as a set, for comparing with the names a test expects.
inline std::set<std::string> namesIn(const std::filesystem::path& directory) {
  const std::vector<std::string> names = allNamesIn(directory);
  return {names.begin(), names.end()};
}

inline mode_t permissionsOf(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

}  // namespace morv::test

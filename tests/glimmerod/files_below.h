#pragma once
// The regular files below a folder with their contents, to show where an
// analysis wrote and where it did not.

#include <filesystem>
#include <map>
#include <string>

#include "testing/file_text.h"

namespace quorvex::glimmerod::testing {

// Relative path ("/" separators) -> content of every regular file below `root`.
inline std::map<std::string, std::string> files_below(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file() && !it->is_symlink()) {
      files[std::filesystem::relative(it->path(), root).generic_string()] =
          quorvex::testing::read_text(it->path());
    }
  }
  return files;
}

}  // namespace quorvex::glimmerod::testing

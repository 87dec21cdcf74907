#pragma once
// Copying a folder tree.

#include <filesystem>

#include "support/result.h"

namespace quorvex::support {

// Copies files and folders of `source` into `target` (made with its parents), replacing files
// there; symbolic links are skipped. The first failure stops the copy with the system's error
// text and leaves what was copied.
Status copy_dir_recursive(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace quorvex::support

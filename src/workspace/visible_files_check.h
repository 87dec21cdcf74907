#pragma once
// Whether a project folder holds files of its own or is in effect empty: hidden entries (names
// beginning with ".") and links do not count.

#include <cstdint>
#include <filesystem>

namespace quorvex::workspace {

inline constexpr std::uint32_t kVisibleFilesMaxDepth = 8;

// True at the first entry that is neither hidden nor a link (lstat) and is not a folder, looking into
// visible folders down to depth 8 (the project folder is depth 0). A folder that cannot be listed, or
// a depth above 8, holds nothing. Reads the file system only; never fails.
bool has_visible_files_in_folder(const std::filesystem::path& folder, std::uint32_t depth = 0);

}  // namespace quorvex::workspace

#pragma once
// The key of a workspace in the process-wide workspace maps (tree generation,
// index locks): the path as text with every "\" turned into "/".

#include <filesystem>
#include <string>

namespace quorvex::support {

std::string watch_key_for_path(const std::filesystem::path& path);

}  // namespace quorvex::support

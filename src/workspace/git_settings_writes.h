#pragma once
// Which writes would change what git reads as settings or runs as a program when the user runs git
// later: no tool of the agent and no remote party (the phone) writes them, as no jailed command may
// (workspace/git_code_paths.h): anything inside a `.git` folder or a `.git` file itself (configuration,
// `config.worktree`, hooks, `info/attributes`, the pointer to a git folder), anything inside a git folder
// of another name (a bare repository, one kept apart from its work tree), the files a repository's
// configuration includes and the hooks folder it names, the user's own configuration when the folder
// holds it, and a `.gitmodules` whose submodules name an update command. Blocking: it reads the
// configuration of the repositories around the path.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "workspace/git_code_paths.h"

namespace quorvex::workspace {

// The refusal of a write of `path` (its real location, inside the bound folder `root`) with `content`
// (what it would hold; a `.gitmodules` is judged by it), `named` being how the writer named it; none when
// git takes nothing from it. `home` is the user's home folder, where `~` in the configuration leads.
std::optional<std::string> git_settings_write_refusal(const std::filesystem::path& root,
                                                      const std::filesystem::path& path, std::string_view content,
                                                      std::string_view named, const std::filesystem::path& home);
// The same with the user's git configuration as the application found it (workspace/git_code_paths.h).
std::optional<std::string> git_settings_write_refusal(const std::filesystem::path& root,
                                                      const std::filesystem::path& path, std::string_view content,
                                                      std::string_view named, const GitUserFiles& user);

}  // namespace quorvex::workspace

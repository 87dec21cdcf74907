#pragma once
// Where the app finds a program it runs on an agent's behalf (a checker after an edit, a toolchain's
// version probe): only in folders the agent cannot write. A search path entry inside a folder the
// agent's tools or commands write (an activated `.venv/bin`, a `node_modules/.bin`, a direnv `bin` of a
// bound folder, the jail's temporary folder) could hold a program of the agent's making under a
// checker's name, which the app would then run as its own.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::system {

// The folders an agent may write, each taken in the forms a path is compared against once (as written,
// lexically normal, and with its links resolved as far as they exist), for the paths of one search.
class WritableFolders {
 public:
  explicit WritableFolders(const std::vector<std::filesystem::path>& folders);
  // Whether the path lies at or beneath one of the folders, in any of its forms and theirs.
  bool hold(const std::filesystem::path& path) const;

 private:
  std::vector<std::filesystem::path> forms_;
};

// Whether the path lies at or beneath one of the folders, compared as written (lexically normal) and
// with the links of both resolved as far as they exist.
bool lies_within_any(const std::filesystem::path& path, const std::vector<std::filesystem::path>& folders);

// The search path (PATH's form) with only its absolute entries, less those at or beneath one of the
// folders the agent may write; each entry kept once, in order.
std::string search_path_outside(std::string_view search_path,
                                const std::vector<std::filesystem::path>& agent_writable);
std::string search_path_outside(std::string_view search_path, const WritableFolders& agent_writable);

// The executable `name` names on that search path, passing over a file whose real path (a link
// followed) lies in one of the folders; a name holding a "/" is taken as it is unless it lies there.
std::optional<std::filesystem::path> find_program_outside(std::string_view name, std::string_view search_path,
                                                          const std::vector<std::filesystem::path>& agent_writable);
std::optional<std::filesystem::path> find_program_outside(std::string_view name, std::string_view search_path,
                                                          const WritableFolders& agent_writable);

}  // namespace quorvex::system

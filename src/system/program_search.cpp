#include "system/program_search.h"

#include <set>
#include <system_error>

#include "system/program_launch.h"

namespace quorvex::system {
namespace {

namespace fs = std::filesystem;

// The path's forms to compare: lexically normal, and with its links resolved as far as it exists.
std::vector<fs::path> forms_of(const fs::path& path) {
  std::vector<fs::path> forms{path.lexically_normal()};
  std::error_code error;
  fs::path real = fs::weakly_canonical(path, error);
  if (!error && real != forms.front()) forms.push_back(std::move(real));
  return forms;
}

bool is_at_or_beneath(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f) {
    if (f->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *f) return false;
    ++p;
  }
  return true;
}

}  // namespace

WritableFolders::WritableFolders(const std::vector<fs::path>& folders) {
  for (const fs::path& folder : folders) {
    if (folder.empty() || !folder.is_absolute()) continue;
    for (fs::path& form : forms_of(folder)) forms_.push_back(std::move(form));
  }
}

bool WritableFolders::hold(const fs::path& path) const {
  if (path.empty() || forms_.empty()) return false;
  const std::vector<fs::path> path_forms = forms_of(path);
  for (const fs::path& folder_form : forms_) {
    for (const fs::path& path_form : path_forms) {
      if (is_at_or_beneath(path_form, folder_form)) return true;
    }
  }
  return false;
}

bool lies_within_any(const fs::path& path, const std::vector<fs::path>& folders) {
  if (path.empty()) return false;
  return WritableFolders(folders).hold(path);
}

std::string search_path_outside(std::string_view search_path, const WritableFolders& agent_writable) {
  std::string kept;
  std::set<std::string> seen;
  std::string_view rest = search_path;
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string entry(rest.substr(0, colon));
    if (!entry.empty() && entry.front() == '/' && !seen.contains(entry) && !agent_writable.hold(entry)) {
      seen.insert(entry);
      kept += (kept.empty() ? "" : ":") + entry;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return kept;
}

std::string search_path_outside(std::string_view search_path, const std::vector<fs::path>& agent_writable) {
  return search_path_outside(search_path, WritableFolders(agent_writable));
}

std::optional<fs::path> find_program_outside(std::string_view name, std::string_view search_path,
                                             const WritableFolders& agent_writable) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    std::optional<fs::path> found = find_program(name, "");
    if (found && agent_writable.hold(*found)) return std::nullopt;
    return found;
  }
  const std::string outside = search_path_outside(search_path, agent_writable);
  std::string_view rest = outside;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    std::optional<fs::path> found = find_program(name, rest.substr(0, colon));
    if (found && !agent_writable.hold(*found)) return found;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

std::optional<fs::path> find_program_outside(std::string_view name, std::string_view search_path,
                                             const std::vector<fs::path>& agent_writable) {
  return find_program_outside(name, search_path, WritableFolders(agent_writable));
}

}  // namespace quorvex::system

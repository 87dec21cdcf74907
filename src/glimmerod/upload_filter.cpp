#include "glimmerod/upload_filter.h"

#include <array>
#include <system_error>
#include <utility>

#include "glimmerod/deposit_layout.h"
#include "support/path_lists.h"
#include "support/text.h"

namespace quorvex::glimmerod {
namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 10> kCredentialExtensions = {
    ".pem", ".key", ".p12", ".pfx", ".jks", ".keystore", ".ppk", ".kdbx", ".asc", ".gpg"};
constexpr std::array<std::string_view, 5> kCredentialPrefixes = {"id_rsa", "id_dsa", "id_ecdsa", "id_ed25519",
                                                                 ".env"};
constexpr std::array<std::string_view, 7> kCredentialNames = {
    "credentials.json", ".npmrc", ".netrc", ".pypirc", ".pgpass", ".git-credentials", ".htpasswd"};
// Name prefixes of JSON key files, as the cloud consoles name them.
constexpr std::array<std::string_view, 2> kCredentialJsonPrefixes = {"client_secret", "service-account"};

bool any_component_hidden(std::string_view path) {
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start && path[start] == '.') return true;
    start = end + 1;
  }
  return false;
}

std::string_view last_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The relative path form of an entry's name: bad UTF-8 repaired, backslashes as "/".
std::string name_form(const fs::path& path) {
  return slashes_for_backslashes(to_valid_utf8(path.filename().native()));
}

Status walk_folder(const fs::path& folder, const std::string& prefix, workspace::WorkspaceIgnore& ignore,
                   const std::function<Status(const UploadWalkEntry&)>& visit) {
  const auto walk_error = [](const std::error_code& error) {
    return Err("glimmerod.analyze: walk: " + error.message());
  };
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return walk_error(error);
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return walk_error(error);
    const fs::directory_entry& entry = *it;
    const fs::file_status status = entry.symlink_status(error);
    if (error) return walk_error(error);
    const bool is_folder = fs::is_directory(status);
    std::string relative = prefix.empty() ? name_form(entry.path()) : prefix + "/" + name_form(entry.path());
    if (!keeps_upload_path(ignore, relative, is_folder)) continue;
    UploadWalkEntry walked{entry.path(), relative, fs::is_regular_file(status)};
    if (auto visited = visit(walked); !visited.ok()) return visited;
    if (!is_folder) continue;
    const std::size_t levels = ignore.levels.size();
    workspace::add_gitignore_dir(ignore, entry.path(), relative);
    Status inside = walk_folder(entry.path(), relative, ignore, visit);
    ignore.levels.resize(levels);
    if (!inside.ok()) return inside;
  }
  if (error) return walk_error(error);
  return {};
}

}  // namespace

bool is_credential_file_name(std::string_view name) {
  const std::string lower = ascii_lower(name);
  const std::string_view text = lower;
  for (std::string_view extension : kCredentialExtensions) {
    if (text.size() > extension.size() && text.ends_with(extension)) return true;
  }
  for (std::string_view prefix : kCredentialPrefixes) {
    if (text.starts_with(prefix)) return true;
  }
  for (std::string_view exact : kCredentialNames) {
    if (text == exact) return true;
  }
  for (std::string_view prefix : kCredentialJsonPrefixes) {
    if (text.starts_with(prefix) && text.ends_with(".json")) return true;
  }
  return false;
}

bool keeps_upload_path(const workspace::WorkspaceIgnore& ignore, std::string_view relative_path,
                       bool is_folder) {
  std::string path = slashes_for_backslashes(relative_path);
  path.erase(0, std::min(path.find_first_not_of('/'), path.size()));
  if (path.empty()) return true;
  if (any_component_hidden(path)) return false;
  if (path == kDepositFolderName || path == kSingleBlueprintFileName) return false;
  if (path.starts_with(kDepositFolderName) && path[kDepositFolderName.size()] == '/') return false;
  if (!is_folder && is_credential_file_name(last_component(path))) return false;
  return !workspace::is_ignored_rel_path(ignore, path, is_folder);
}

Status walk_upload_tree(const fs::path& root, const std::function<Status(const UploadWalkEntry&)>& visit) {
  workspace::WorkspaceIgnore ignore = workspace::load_workspace_ignore(root);
  return walk_folder(root, "", ignore, visit);
}

}  // namespace quorvex::glimmerod

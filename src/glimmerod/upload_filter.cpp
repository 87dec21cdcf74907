#include "glimmerod/upload_filter.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "glimmerod/deposit_layout.h"
#include "paths/path_rules.h"
#include "support/text.h"
#include "workspace/ignore_aware_walk.h"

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

// The upload's own rules, beside the workspace's ignore rules, for a path
// without a leading "/": no hidden component, not the analysis' own deposit,
// and no key or credential file.
bool passes_upload_rules(std::string_view path, bool is_folder) {
  if (any_component_hidden(path)) return false;
  if (path == kDepositFolderName || path == kSingleBlueprintFileName) return false;
  if (path.starts_with(kDepositFolderName) && path[kDepositFolderName.size()] == '/') return false;
  return is_folder || !is_credential_file_name(last_component(path));
}

std::string upload_walk_failure(const std::error_code& error, const fs::path& /*where*/) {
  return "glimmerod.analyze: walk: " + error.message();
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
  std::string path = paths::forward_slashes(relative_path);
  path.erase(0, std::min(path.find_first_not_of('/'), path.size()));
  if (path.empty()) return true;
  if (!passes_upload_rules(path, is_folder)) return false;
  return !workspace::is_ignored_rel_path(ignore, path, is_folder);
}

Status walk_upload_tree(const fs::path& root, const std::vector<std::string>& withheld,
                        const std::function<Status(const UploadWalkEntry&)>& visit) {
  workspace::WorkspaceIgnore ignore = workspace::load_workspace_ignore(root);
  const auto upload = [&visit, &withheld](const workspace::IgnoreWalkEntry& entry) -> Result<workspace::WalkStep> {
    const bool is_folder = entry.type == fs::file_type::directory;
    std::string relative = paths::forward_slashes(to_valid_utf8(entry.relative));
    if (!passes_upload_rules(relative, is_folder)) return workspace::WalkStep::kSkip;
    if (is_folder && std::find(withheld.begin(), withheld.end(), "/" + relative) != withheld.end()) {
      return workspace::WalkStep::kSkip;
    }
    const UploadWalkEntry kept{entry.path, std::move(relative), entry.type == fs::file_type::regular};
    if (auto visited = visit(kept); !visited.ok()) return Err(visited);
    return is_folder ? workspace::WalkStep::kDescend : workspace::WalkStep::kTake;
  };
  return workspace::walk_ignore_aware(root, "", ignore, upload, upload_walk_failure);
}

}  // namespace quorvex::glimmerod

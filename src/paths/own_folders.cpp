#include "paths/own_folders.h"

#include <algorithm>
#include <system_error>

#include "paths/path_jail.h"
#include "paths/path_rules.h"
#include "support/text.h"

namespace quorvex::paths {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kWhatTheyHold = "Quorvex's own folders (its settings, keys and stores)";
constexpr std::string_view kOpenAProject = "; open a project folder instead.";
constexpr std::string_view kCredentialsHeld =
    " is or holds a folder where your credentials are kept (SSH and GnuPG keys, cloud and GitHub logins), "
    "which no remote party may open";

std::string quoted(const fs::path& path) { return "`" + to_valid_utf8(path.string()) + "`"; }

std::optional<fs::path> real_location(const fs::path& path) {
  if (path.empty() || !path.is_absolute() || path.native().find('\0') != std::string::npos) return std::nullopt;
  return resolve_real_path(normalize_path_lexically(path));
}

// Whether one of the folders lies inside the real path (or is it).
bool holds_own_folder(const std::vector<fs::path>& real_folders, const fs::path& real_path) {
  return std::any_of(real_folders.begin(), real_folders.end(),
                     [&](const fs::path& folder) { return path_is_within(real_path, folder); });
}

// The folders of the home where programs keep the user's credentials: SSH and GnuPG keys, the
// cloud command lines' tokens, GitHub's, Docker's and Kubernetes' logins, the password store and
// the desktop keyrings.
constexpr std::string_view kCredentialFolders[] = {
    ".ssh",           ".gnupg",         ".aws",          ".azure",           ".kube",
    ".docker",        ".password-store", ".config/gh",    ".config/gcloud",  ".local/share/keyrings",
};

// The real locations of those that exist.
std::vector<fs::path> credential_folders(const fs::path& home) {
  std::vector<fs::path> folders;
  if (home.empty()) return folders;
  for (std::string_view name : kCredentialFolders) {
    if (auto real = real_location(home / fs::path(name)); real && real->has_relative_path()) {
      folders.push_back(std::move(*real));
    }
  }
  return folders;
}

}  // namespace

std::vector<fs::path> own_folders(const ports::AppPaths& app) {
  std::vector<fs::path> folders;
  for (const fs::path* folder : {&app.data, &app.cache, &app.config, &app.shell}) {
    auto real = real_location(*folder);
    if (!real || !real->has_relative_path()) continue;  // never the filesystem root
    if (std::find(folders.begin(), folders.end(), *real) == folders.end()) folders.push_back(std::move(*real));
  }
  return folders;
}

bool lies_in_own_folder(const std::vector<fs::path>& real_folders, const fs::path& real_path) {
  return std::any_of(real_folders.begin(), real_folders.end(),
                     [&](const fs::path& folder) { return path_is_within(folder, real_path); });
}

std::string own_folder_refusal(std::string_view shown) {
  return "`" + to_valid_utf8(shown) + "` is in one of " + std::string(kWhatTheyHold) +
         ", which no tool or command may reach.";
}

Status check_outside_own_folders(const ports::AppPaths& app, const fs::path& path, std::string_view shown) {
  const std::vector<fs::path> folders = own_folders(app);
  if (folders.empty()) return {};
  auto real = real_location(path);
  // A path whose real location cannot be told (a loop of links) is not known to be outside.
  if (!real || lies_in_own_folder(folders, *real)) return Err(own_folder_refusal(shown));
  return {};
}

Status check_clear_of_own_folders(const ports::AppPaths& app, const fs::path& path, std::string_view shown) {
  const std::vector<fs::path> folders = own_folders(app);
  if (folders.empty()) return {};
  auto real = real_location(path);
  if (!real || lies_in_own_folder(folders, *real)) return Err(own_folder_refusal(shown));
  if (holds_own_folder(folders, *real)) {
    return Err("`" + to_valid_utf8(shown) + "` holds " + std::string(kWhatTheyHold) +
               ", which no tool or command may change.");
  }
  return {};
}

std::vector<std::string> own_folders_below(const ports::AppPaths& app, const fs::path& root) {
  std::vector<std::string> below;
  const std::vector<fs::path> folders = own_folders(app);
  if (folders.empty()) return below;
  std::error_code error;
  auto real_root = real_location(root.is_absolute() ? root : fs::absolute(root, error));
  if (!real_root) return below;
  if (lies_in_own_folder(folders, *real_root)) return {"/"};
  for (const fs::path& folder : folders) {
    if (!path_is_within(*real_root, folder)) continue;
    below.push_back("/" + folder.lexically_relative(*real_root).generic_string());
  }
  return below;
}

Status check_folder_for_outside_party(const ports::AppPaths& app, const fs::path& canonical) {
  const std::vector<fs::path> folders = own_folders(app);
  auto real = real_location(canonical);
  if (!real) {
    return Err(quoted(canonical) + " cannot be checked against " + std::string(kWhatTheyHold) +
               std::string(kOpenAProject));
  }
  if (auto home = real_location(app.home); home && *home == *real) {
    return Err(quoted(canonical) + " is your home folder, which holds your keys and settings" +
               std::string(kOpenAProject));
  }
  if (lies_in_own_folder(folders, *real)) {
    return Err(quoted(canonical) + " is in one of " + std::string(kWhatTheyHold) + std::string(kOpenAProject));
  }
  if (holds_own_folder(folders, *real)) {
    return Err(quoted(canonical) + " holds " + std::string(kWhatTheyHold) + std::string(kOpenAProject));
  }
  const std::vector<fs::path> credentials = credential_folders(app.home);
  if (lies_in_own_folder(credentials, *real) || holds_own_folder(credentials, *real)) {
    return Err(quoted(canonical) + std::string(kCredentialsHeld) + std::string(kOpenAProject));
  }
  return {};
}

}  // namespace quorvex::paths

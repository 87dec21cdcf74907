#include "registry/recent_workspaces.h"

#include <algorithm>
#include <system_error>

#include "paths/workspace_root.h"
#include "records/codec.h"
#include "support/files.h"
#include "support/private_files.h"
#include "support/text.h"
#include "support/time.h"

namespace quorvex::registry {

namespace fs = std::filesystem;

Result<fs::path> recent_workspaces_path(const ports::AppPaths& app) {
  auto data = ports::known_folder(app.data);
  if (!data.ok()) return Err(data.error());
  if (Status made = ensure_private_folder(*data); !made.ok()) return Err(made.error());
  return *data / "recent-workspaces.json";
}

bool is_bare_filesystem_root(std::string_view path) {
  if (!path.empty() && path.find_first_not_of("/\\") == std::string_view::npos) return path.size() == 1;
  return path.size() == 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/') &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::vector<records::RecentWorkspace> without_bare_roots(
    const std::vector<records::RecentWorkspace>& entries) {
  std::vector<records::RecentWorkspace> kept;
  for (const auto& entry : entries) {
    if (!is_bare_filesystem_root(entry.path)) kept.push_back(entry);
  }
  return kept;
}

Result<std::vector<records::RecentWorkspace>> load_recent_workspaces(const ports::AppPaths& app) {
  auto file = recent_workspaces_path(app);
  if (!file.ok()) return Err(file.error());
  std::error_code ec;
  if (!fs::exists(*file, ec)) return std::vector<records::RecentWorkspace>{};
  (void)tighten_private_file(*file);  // an older version left it readable to others
  auto text = read_text_file(*file);
  if (!text.ok()) return Err(text.error());
  auto entries = records::read_recent_workspace_list(*text);
  if (!entries.ok()) return Err(entries.error());
  std::vector<records::RecentWorkspace> kept = without_bare_roots(*entries);
  if (kept.size() != entries->size()) {
    Status saved = save_recent_workspaces(app, kept);
    if (!saved.ok()) return Err(saved.error());
  }
  return kept;
}

Status save_recent_workspaces(const ports::AppPaths& app, const std::vector<records::RecentWorkspace>& entries) {
  auto file = recent_workspaces_path(app);
  if (!file.ok()) return Err(file.error());
  auto text = records::write_recent_workspace_list(entries);
  if (!text.ok()) return Err(text.error());
  return write_private_file(*file, *text);
}

Result<std::vector<records::RecentWorkspace>> remember_recent_workspace(const ports::AppPaths& app,
                                                                        std::string_view path) {
  auto root = paths::check_workspace_root(fs::path(std::string(path)));
  if (!root.ok()) return Err(root.error());
  records::RecentWorkspace entry;
  entry.path = to_valid_utf8(root->string());
  entry.name = root->has_filename() ? to_valid_utf8(root->filename().string()) : entry.path;
  entry.opened_at = static_cast<std::uint64_t>(std::max<std::int64_t>(0, now_epoch_millis()));

  auto entries = load_recent_workspaces(app);
  if (!entries.ok()) return Err(entries.error());
  std::erase_if(*entries, [&](const records::RecentWorkspace& old) { return old.path == entry.path; });
  entries->insert(entries->begin(), std::move(entry));
  if (entries->size() > kRecentWorkspaceLimit) entries->resize(kRecentWorkspaceLimit);
  Status saved = save_recent_workspaces(app, *entries);
  if (!saved.ok()) return Err(saved.error());
  return std::move(entries).value();
}

const records::RecordDescription<ListedWorkspace>& describe(records::Tag<ListedWorkspace>) {
  using R = ListedWorkspace;
  static const auto description = records::RecordDescription<R>("ListedWorkspace")
                                      .required("name", &R::name)
                                      .required("path", &R::path)
                                      .required("openedAt", &R::opened_at)
                                      .defaulted("missing", &R::missing);
  return description;
}

OrderedJson recent_workspaces_json(const std::vector<records::RecentWorkspace>& entries) {
  OrderedJson list = OrderedJson::array();
  for (const auto& entry : entries) {
    OrderedJson item = OrderedJson::object();
    item["name"] = entry.name;
    item["path"] = entry.path;
    item["openedAt"] = entry.opened_at;
    std::error_code ec;
    if (!fs::is_directory(fs::path(entry.path), ec)) item["missing"] = true;
    list.push_back(std::move(item));
  }
  return list;
}

Result<Json> recent_workspaces_value(const ports::AppPaths& app) {
  auto entries = load_recent_workspaces(app);
  if (!entries.ok()) return Err(entries.error());
  return Json::parse(recent_workspaces_json(*entries).dump());
}

}  // namespace quorvex::registry

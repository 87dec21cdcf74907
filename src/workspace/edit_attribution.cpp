#include "workspace/edit_attribution.h"

#include <algorithm>
#include <utility>

#include "paths/path_rules.h"
#include "paths/same_path.h"
#include "support/text.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;

namespace {

// The root made canonical (as given when that fails), slashes forward, trailing slashes removed.
std::string workspace_key(const fs::path& root) {
  std::string key = paths::forward_slashes(to_valid_utf8(paths::canonicalize_path_lossy(root).string()));
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

// The components of `path` after those of `root`, when `path` lies under it.
std::optional<fs::path> below_root(const fs::path& root, const fs::path& path) {
  const fs::path base = root.lexically_normal();
  auto part = path.begin();
  for (const fs::path& root_part : base) {
    if (root_part.empty()) continue;  // the trailing "" of a root written with a final slash
    if (part == path.end() || *part != root_part) return std::nullopt;
    ++part;
  }
  fs::path rest;
  for (; part != path.end(); ++part) rest /= *part;
  return rest;
}

}  // namespace

std::optional<EditWriterKind> parse_edit_writer_kind(std::string_view source) {
  const std::string kind = ascii_lower(trim_white_space(source));
  if (kind == "a" || kind == "bot" || kind == "agent" || kind == "browser-command")
    return EditWriterKind::Agent;
  if (kind == "u" || kind == "user" || kind == "human" || kind == "github") return EditWriterKind::Human;
  return std::nullopt;
}

std::string attribution_path_key(const fs::path& root, std::string_view path) {
  const fs::path given(paths::forward_slashes(std::string(trim_white_space(path))));
  fs::path relative;
  std::optional<fs::path> below;
  if (given.is_absolute()) {
    // The root by its real location first (a write may name the file by where the folder really
    // is, the watcher by the folder as bound), then as given.
    const fs::path normal = given.lexically_normal();
    below = below_root(fs::path(workspace_key(root)), normal);
    if (!below) below = below_root(root, normal);
  }
  if (below) {
    relative = *below;
  } else {
    std::string text = given.generic_string();
    text.erase(0, std::min(text.find_first_not_of('/'), text.size()));
    relative = fs::path(text).lexically_normal();
  }
  std::string key = to_valid_utf8(relative.generic_string());
  while (!key.empty() && key.back() == '/') key.pop_back();
  if (key.empty() || key == "." || key == ".." || key.rfind("../", 0) == 0) return "/";
  return "/" + key;
}

EditAttribution::EditAttribution(Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      edits_("edit attribution map") {}

std::optional<NamedMutex<EditAttribution::EditMap>::Guard> EditAttribution::lock_fresh() {
  auto edits = edits_.lock();
  if (!edits.ok()) return std::nullopt;
  const auto now = clock_();
  for (auto& [root, workspace] : **edits) {
    std::erase_if(workspace.writes,
                  [&](const auto& write) { return now - write.second >= kRecentWriteWindow; });
  }
  return std::move(edits).value();
}

void EditAttribution::record_edit(const fs::path& root, std::string_view path, EditWriterKind kind) {
  record_key(root, attribution_path_key(root, path), kind);
}

void EditAttribution::record_edit(const fs::path& root, const paths::RootedPath& path, EditWriterKind kind) {
  record_key(root, path.text(), kind);
}

void EditAttribution::record_key(const fs::path& root, const std::string& key, EditWriterKind kind) {
  if (key == "/") return;
  auto edits = lock_fresh();
  if (!edits) return;
  WorkspaceEdits& workspace = (**edits)[workspace_key(root)];
  workspace.writers[key] = kind;
  workspace.writes[key] = clock_();
}

void EditAttribution::note_external_change(const fs::path& root, std::string_view path) {
  const std::string key = attribution_path_key(root, path);
  if (key == "/") return;
  auto edits = lock_fresh();
  if (!edits) return;
  WorkspaceEdits& workspace = (**edits)[workspace_key(root)];
  if (workspace.writes.count(key) != 0) return;
  workspace.writers[key] = EditWriterKind::Human;
}

bool EditAttribution::was_recently_written_by_app(const fs::path& root, std::string_view path) {
  const std::string key = attribution_path_key(root, path);
  if (key == "/") return false;
  auto edits = lock_fresh();
  if (!edits) return false;
  auto workspace = (*edits)->find(workspace_key(root));
  return workspace != (*edits)->end() && workspace->second.writes.count(key) != 0;
}

void EditAttribution::move(const fs::path& root, std::string_view old_path, std::string_view new_path) {
  const std::string old_key = attribution_path_key(root, old_path);
  const std::string new_key = attribution_path_key(root, new_path);
  if (old_key == "/" || new_key == "/") return;
  auto edits = lock_fresh();
  if (!edits) return;
  WorkspaceEdits& workspace = (**edits)[workspace_key(root)];
  std::optional<EditWriterKind> old_writer;
  if (auto found = workspace.writers.find(old_key); found != workspace.writers.end()) {
    old_writer = found->second;
    workspace.writers.erase(found);
  }
  workspace.writes.erase(old_key);
  if (workspace.writes.count(new_key) != 0) {
    if (old_writer) workspace.writers[new_key] = *old_writer;
  } else {
    workspace.writers[new_key] = EditWriterKind::Human;
  }
}

void EditAttribution::forget_workspace(const fs::path& root) {
  const std::string key = workspace_key(root);
  auto edits = lock_fresh();
  if (!edits) return;
  (*edits)->erase(key);
}

bool EditAttribution::last_edit_by_user(const fs::path& root, std::string_view path) {
  const std::string key = attribution_path_key(root, path);
  auto edits = lock_fresh();
  if (!edits) return true;
  auto workspace = (*edits)->find(workspace_key(root));
  if (workspace == (*edits)->end()) return true;
  auto writer = workspace->second.writers.find(key);
  return writer == workspace->second.writers.end() || writer->second == EditWriterKind::Human;
}

}  // namespace quorvex::workspace

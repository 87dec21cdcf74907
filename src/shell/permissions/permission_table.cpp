#include "shell/permissions/permission_table.h"

#include <algorithm>
#include <set>
#include <utility>

namespace quorvex::shell::permissions {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";
constexpr std::string_view kCoreManifestPrefix = "core:";

// The module part of a command key: the manifest key without "core:".
std::string_view module_of(std::string_view manifest_key) {
  if (manifest_key.starts_with(kCoreManifestPrefix)) manifest_key.remove_prefix(kCoreManifestPrefix.size());
  return manifest_key;
}

class Resolver {
 public:
  Resolver(const std::vector<Manifest>& manifests, const Capability& capability) : capability_(capability) {
    for (const auto& manifest : manifests) by_key_.emplace(manifest.key, &manifest);
  }

  Result<PermissionTable> run() {
    CommandGrant grant;
    grant.context = capability_.context;
    for (const auto& text : capability_.windows) {
      auto pattern = WindowPattern::parse(text);
      if (!pattern.ok()) return Err(pattern);
      grant.windows.push_back(std::move(*pattern));
    }
    for (const auto& text : capability_.webviews) {
      auto pattern = WindowPattern::parse(text);
      if (!pattern.ok()) return Err(pattern);
      grant.webviews.push_back(std::move(*pattern));
    }
    grant_ = std::move(grant);
    for (const auto& name : capability_.permissions) {
      auto expanded = expand(name, nullptr);
      if (!expanded.ok()) return Err(expanded);
    }
    return std::move(table_);
  }

 private:
  // Follows one name: a set into each of its members, a permission into grants for its commands.
  // `within` is the manifest whose set named it (for names without a manifest key), or nullptr.
  Status expand(const std::string& name, const Manifest* within) {
    const Manifest* manifest = within;
    std::string identifier = name;
    if (auto colon = name.rfind(':'); colon != std::string::npos) {
      auto found = by_key_.find(name.substr(0, colon));
      if (found == by_key_.end()) return Err("no permission manifest holds " + name);
      manifest = found->second;
      identifier = name.substr(colon + 1);
    }
    if (manifest == nullptr) return Err("the permission " + name + " names no manifest");
    const std::string qualified = manifest->key + ":" + identifier;

    if (identifier == manifest->default_set.identifier) {
      if (!open_sets_.insert(qualified).second) return Err("the permission set " + qualified + " contains itself");
      for (const auto& member : manifest->default_set.members) {
        auto expanded = expand(member, manifest);
        if (!expanded.ok()) return expanded;
      }
      open_sets_.erase(qualified);
      return {};
    }
    auto permission = manifest->permissions.find(identifier);
    if (permission == manifest->permissions.end()) return Err("no permission manifest holds " + qualified);
    const std::string key_start = std::string(kPluginPrefix) + std::string(module_of(manifest->key)) + "|";
    for (const auto& command : permission->second.allowed_commands) table_.allowed[key_start + command].push_back(grant_);
    for (const auto& command : permission->second.denied_commands) table_.denied[key_start + command].push_back(grant_);
    return {};
  }

  const Capability& capability_;
  std::map<std::string, const Manifest*> by_key_;
  std::set<std::string> open_sets_;  // the sets being expanded, to refuse one that contains itself
  CommandGrant grant_;
  PermissionTable table_;
};

std::string not_allowed(std::string_view command) { return "Command " + std::string(command) + " not allowed by ACL"; }

bool holds_for(const CommandGrant& grant, const Caller& caller) {
  if (grant.context != caller.context) return false;
  return std::any_of(grant.windows.begin(), grant.windows.end(),
                     [&](const WindowPattern& pattern) { return pattern.matches(caller.window_label); });
}

}  // namespace

Result<PermissionTable> resolve_permissions(const std::vector<Manifest>& manifests, const Capability& capability) {
  return Resolver(manifests, capability).run();
}

std::optional<std::string> refusal_of(const PermissionTable& table, std::string_view command, const Caller& caller) {
  if (!command.starts_with(kPluginPrefix)) {
    // The program's own commands are for the window's own page only: a frame or a foreign page in
    // the window (an HTML preview running the folder's scripts) may not reach them.
    if (caller.context == CallContext::Local) return std::nullopt;
    return not_allowed(command);
  }
  if (table.denied.find(command) != table.denied.end()) return not_allowed(command);
  auto granted = table.allowed.find(command);
  if (granted != table.allowed.end() &&
      std::any_of(granted->second.begin(), granted->second.end(),
                  [&](const CommandGrant& grant) { return holds_for(grant, caller); })) {
    return std::nullopt;
  }
  return not_allowed(command);
}

}  // namespace quorvex::shell::permissions

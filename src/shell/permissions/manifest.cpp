#include "shell/permissions/manifest.h"

#include <algorithm>
#include <utility>

namespace quorvex::shell::permissions {
namespace {

std::string hyphenated(std::string_view command) {
  std::string text(command);
  std::replace(text.begin(), text.end(), '_', '-');
  return text;
}

}  // namespace

std::string allow_permission(std::string_view command) { return "allow-" + hyphenated(command); }

std::string deny_permission(std::string_view command) { return "deny-" + hyphenated(command); }

Manifest command_manifest(std::string key, const std::vector<std::string>& commands,
                          const std::vector<std::string>& defaults,
                          const std::vector<std::string>& default_members) {
  Manifest manifest;
  manifest.key = std::move(key);
  for (const auto& command : commands) {
    Permission allow{allow_permission(command), {command}, {}};
    Permission deny{deny_permission(command), {}, {command}};
    manifest.permissions.emplace(allow.identifier, std::move(allow));
    manifest.permissions.emplace(deny.identifier, std::move(deny));
  }
  manifest.default_set.identifier = "default";
  for (const auto& command : defaults) manifest.default_set.members.push_back(allow_permission(command));
  for (const auto& member : default_members) manifest.default_set.members.push_back(member);
  return manifest;
}

}  // namespace quorvex::shell::permissions

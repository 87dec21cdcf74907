#pragma once
// Permission manifests of the shell's modules and plugins, and the
// application's capability, as plain data.
//
// A manifest is keyed by its module ("core:window", "store"). Each command of
// the module has two permissions, "allow-<command>" and "deny-<command>"
// (underscores written as hyphens), and the manifest has one permission set,
// "default". A member of a set names a permission or set of its own manifest
// by identifier ("allow-get"), or of any manifest by its key, a colon and the
// identifier ("core:path:default"); the capability names them the second way.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/permissions/call_context.h"

namespace quorvex::shell::permissions {

struct Permission {
  std::string identifier;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;  // permission or set names, in order
};

struct Manifest {
  std::string key;
  PermissionSet default_set;
  std::map<std::string, Permission> permissions;  // by identifier
};

// A manifest with an allow and a deny permission for every command, and a
// default set of the "allow-" permissions of `defaults` followed by the
// names in `default_members` (sets of other manifests).
Manifest command_manifest(std::string key, const std::vector<std::string>& commands,
                          const std::vector<std::string>& defaults,
                          const std::vector<std::string>& default_members = {});

// "allow-set-focus" for set_focus.
std::string allow_permission(std::string_view command);
std::string deny_permission(std::string_view command);

struct Capability {
  std::string identifier;
  std::string description;
  std::vector<std::string> windows;   // label patterns
  std::vector<std::string> webviews;  // label patterns
  CallContext context = CallContext::Local;  // the kind of document the grants hold for
  std::vector<std::string> permissions;  // qualified permission or set names
};

}  // namespace quorvex::shell::permissions

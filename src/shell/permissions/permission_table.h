#pragma once
// The permission table the shell consults on every plugin command a page
// calls: which command keys ("plugin:<module>|<command>") are granted, to
// which windows, from which kind of document. It is resolved once, from the
// plugins' permission manifests and the application's capability, when the
// application is built.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/permissions/call_context.h"
#include "shell/permissions/manifest.h"
#include "shell/permissions/window_pattern.h"
#include "support/result.h"

namespace quorvex::shell::permissions {

// One grant of a command: the kind of document and the windows it holds for.
struct CommandGrant {
  CallContext context = CallContext::Local;
  std::vector<WindowPattern> windows;
  std::vector<WindowPattern> webviews;

  bool operator==(const CommandGrant& other) const = default;
};

// Command key -> one grant per permission of the capability that reached it
// (a command reached twice holds two equal grants).
using CommandGrants = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct PermissionTable {
  CommandGrants allowed;
  CommandGrants denied;
};

// Expands the capability's permissions through the manifests (sets into
// their members, recursively) and records a grant for every command each
// permission reached allows or denies. Fails for a name no manifest holds, a
// set that contains itself, or a window pattern that does not parse.
Result<PermissionTable> resolve_permissions(const std::vector<Manifest>& manifests, const Capability& capability);

// Who is calling: the window and the kind of document in it.
struct Caller {
  std::string_view window_label;
  CallContext context = CallContext::Local;
};

// Whether the caller may call the command: nullopt when it may, else the
// text the call is refused with. The program's own commands (no "plugin:"
// prefix) are not in the table: the window's own pages may call them all.
std::optional<std::string> refusal_of(const PermissionTable& table, std::string_view command, const Caller& caller);

}  // namespace quorvex::shell::permissions

#pragma once
// The application's permissions: the manifests of the shell's built-in
// modules and of the four plugins it registers (deep link, process,
// key-value store, updater), and the one capability that grants the
// windows what their pages use.

#include <vector>

#include "shell/permissions/manifest.h"
#include "shell/permissions/permission_table.h"
#include "support/result.h"

namespace quorvex::shell::permissions {

// Keyed "core" (the built-in modules' umbrella), "core:app" ... "core:window", "deep-link",
// "process", "store", "updater".
std::vector<Manifest> application_manifests();

Capability application_capability();

// The capability resolved through the manifests.
Result<PermissionTable> application_permission_table();

}  // namespace quorvex::shell::permissions

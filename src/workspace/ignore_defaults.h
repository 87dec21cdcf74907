#pragma once
// The workspace's built-in view rules live with the path rules (paths/ignore_defaults.h);
// the workspace code names them from here.

#include "paths/ignore_defaults.h"

namespace quorvex::workspace {

using paths::default_ignored_names;
using paths::has_default_ignored_component;
using paths::is_hidden_dot_path;
using paths::visible_dot_defaults;
using paths::VisibleDotDefaults;
using paths::workspace_ignore_defaults_json;
using paths::workspace_visible_dot_defaults_json;

}  // namespace quorvex::workspace

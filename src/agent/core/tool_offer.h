#pragma once
// What decides whether a request of a turn offers a conditional tool: the turn's tool settings and the
// request's offer flags. Each tool declares its own rule over them (tool_unit.h); the catalogue asks it.

#include <string>
#include <string_view>

#include "lanes/lane_checks.h"
#include "support/text.h"

namespace quorvex::tools {

// The tool settings of a turn: the house-tool switches of the window's tool preferences, where the
// workspace runs ("local", "desktop", "browser", "kestrevo"; trimmed before every test) and the five gates
// the turn sets.
struct ToolOfferSettings {
  bool house_whiteboard = false;
  bool house_snippets = false;
  bool house_browser = false;
  std::string runtime;
  bool mcp_gate = false;
  bool research_gate = false;
  bool analysis_gate = false;
  bool browser_gate = false;
  bool workspace_gate = false;

  // The trimmed runtime.
  std::string_view trimmed_runtime() const { return trim_white_space(runtime); }
  // True when the workspace runs on this machine ("local" or "desktop", trimmed, exact case).
  bool runs_locally() const { return lanes::is_local_surface(runtime); }
};

// The offer flags of one request of the turn. `restricted` withholds the tools that need an unrestricted
// turn; the others open the tools that need something ready first.
struct ToolOfferFlags {
  bool restricted = false;
  bool edits_ready = false;
  bool terminal_stop_ready = false;
  bool terminal_send_ready = false;
  bool browser_ready = false;
  bool webmcp_ready = false;
};

// A tool's offer rule: whether a request with these settings and flags offers it.
using ToolOfferRule = bool (*)(const ToolOfferSettings& settings, const ToolOfferFlags& flags);

}  // namespace quorvex::tools

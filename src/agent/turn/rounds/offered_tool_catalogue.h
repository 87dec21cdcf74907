#pragma once
// The agent tools a host turn offers the model in one request: the registry's tools whose offer rule holds
// for the turn's tool settings and the request's flag word, none once the step budget is spent, and for a
// Roduzazed-driven turn without the tools that need a person at the window, the terminal and file creation
// first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "agent/turn/world/turn_world.h"

namespace quorvex::turn {

// The bytes of a request's flag word; each byte holds 0 or 1.
enum class TurnFlag : std::size_t {
  kOrchestratorDrives = 0,
  kBudgetExhausted = 1,   // the turn's step budget is spent
  kSeatedVersions = 2,    // the conversation already seats file versions
  kTerminalLive = 3,      // a session of the chat is running, ready in the background or blocked for input
  kTerminalBlocked = 4,   // a session of the chat is blocked for input
  kBrowserTab = 5,        // the agent browser runs and the chat has a working tab
  kBrowserTabFlag = 6,    // ... and the chat's browser entry carries its flag
};

struct TurnFlagWord {
  std::array<std::uint8_t, 7> bytes{};
  void set(TurnFlag flag, bool on) { bytes[static_cast<std::size_t>(flag)] = on ? 1 : 0; }
  bool is_set(TurnFlag flag) const { return bytes[static_cast<std::size_t>(flag)] != 0; }
};

// What turn preparation works out before each request about the services a turn can use.
struct TurnToolGates {
  bool mcp_servers_available = false;
  bool web_research_available = false;
  bool analysis_available = false;
  bool browser_available = false;
  bool workspace_bound = false;
};

// The offered wire names, without repeats.
std::vector<std::string> offered_tool_names(const ToolPreferences& preferences, const TurnToolGates& gates,
                                            const TurnFlagWord& flags);

}  // namespace quorvex::turn

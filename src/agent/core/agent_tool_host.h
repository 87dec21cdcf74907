#pragma once
// What the agent tools of a turn reach of the application: the runtime their blocking work and
// side calls run on, the chat lanes (folder bindings), the windows' terminal sessions, the
// workspace services file tools go through, the host-turn routes to the turn's window (feed
// events, approval requests) and the addresses of the outside services some tools call. Built by
// the application for each turn; every member outlives the turn that holds it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "brain/history_stores.h"
#include "browser/agent_browser.h"
#include "lanes/chat_lane_host.h"
#include "mcp/mcp_registry.h"
#include "mcp/mcp_secret_store.h"
#include "ports/app_paths.h"
#include "ports/event_sink.h"
#include "ports/windows.h"
#include "registry/app_registry.h"
#include "runtime/runtime.h"
#include "agent/side_call_context/side_call_context.h"
#include "agent/core/window_terminal_hosts.h"
#include "agent/core/page_text_reader.h"
#include "registry/host_turn_dispatch.h"
#include "workspace/ai_file_policy.h"
#include "workspace/concern_snapshot_cache.h"
#include "workspace/file_mutations.h"
#include "workspace/workspace_index_locks.h"

namespace quorvex::tools {

// Addresses of the outside services the tools call; each is a setting (tests point them at
// 127.0.0.1). A service without an address answers that it is not configured.
struct AgentServiceAddresses {
  std::optional<std::string> whiteboard_url;  // the hosted scene service
  std::string duckduckgo_url = "https://html.duckduckgo.com";  // DuckDuckGo's HTML search host
  std::optional<std::string> glimmerod_url;  // the analysis service
};

// How long an edit approval or a question to the user waits for the window's answer: 30 minutes.
inline constexpr std::uint64_t kHostTurnRequestTimeoutMs = 1'800'000;

struct AgentToolHost {
  runtime::Runtime& runtime;
  const ports::AppPaths& paths;
  std::shared_ptr<lanes::ChatLaneHost> lanes;  // null: every call of a round is refused
  std::shared_ptr<registry::AppRegistry> registry;
  std::shared_ptr<WindowTerminalHosts> terminals;  // null: no terminal tools
  std::shared_ptr<workspace::WorkspaceIndexLocks> index_locks;
  std::shared_ptr<workspace::AiFilePolicyMemory> policies;
  workspace::WorkspaceChangeHooks change_hooks;
  std::shared_ptr<ports::EventSink> events;
  std::shared_ptr<const ports::WindowDirectory> windows;
  turn::HostTurnDispatch dispatch;
  std::filesystem::path snippets_folder;
  std::shared_ptr<mcp::McpRegistry> mcp;  // null: "MCP registry is not registered."
  ProviderAccess provider;
  AgentServiceAddresses services;
  std::shared_ptr<brain::HistoryStores> brain_stores;  // the mutation ledger's; null: edits are not recorded
  std::string search_path;  // PATH as the app read it: where the checks of changed files find their tools
  // How long an edit approval or a question waits for the window's answer (tests shorten it).
  std::uint64_t host_turn_request_timeout_ms = kHostTurnRequestTimeoutMs;
  std::shared_ptr<const PageTextReader> page_reader;  // the research tools' pages; null: none read
  // The credentials stored for MCP servers that start a program; null: none are stored.
  std::shared_ptr<mcp::McpSecretStore> mcp_secrets;
  // The concern snapshots the ranked lookups of the workspace map and tools keep; never null (the
  // application hands its own; a host built without one keeps its own).
  std::shared_ptr<workspace::ConcernSnapshotCache> concern_snapshots =
      std::make_shared<workspace::ConcernSnapshotCache>();
  // The agent browser the browser tools, the live browser section and the render check drive; null:
  // the browser tools answer "The agent browser is not available." and nothing renders.
  std::shared_ptr<browser::AgentBrowser> browser;
};

}  // namespace quorvex::tools

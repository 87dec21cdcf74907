#pragma once
// What the host's work for a job (its coding turns, seating and preparation) reaches of the
// application through the job's host services: the agent tool host of the application's turns
// (workspace tools, research side calls, terminals), the workspace tool services over it, the
// windows' notices, and the workspace map of a chat's folder.

#include <memory>
#include <optional>
#include <string>

#include "agent/core/agent_tool_host.h"
#include "agent/workspace_tools/workspace_tool_services.h"
#include "orchestrator/host/orchestrator_host_services.h"
#include "orchestrator/host/wake_map_keep.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"
#include "workspace/workspace_map_mint.h"

namespace quorvex::orchestrator::host {

inline constexpr std::string_view kEmptyWorkspaceMap = "Roduzazed workspace map mint returned empty.";
inline constexpr std::string_view kPrepCancelled = "cancelled";
inline constexpr std::string_view kNoIndexLocks = "Workspace index locks are not registered.";
inline constexpr std::string_view kNoRegistry = "App registry is not registered.";

// The agent tool host the application's turns run with; its lanes are the services' own.
tools::AgentToolHost agent_tool_host(const OrchestratorHostServices& services);

// The workspace tool services over the tool host's folders, index locks and snapshots.
tools::WorkspaceToolServices workspace_tool_services(const tools::AgentToolHost& host);

// The notice to the window that shows the body's thread (else its job) as `vantor://host-turn-notify`;
// nothing when no window shows either.
void notify_window(const OrchestratorHostServices& services, std::string_view action, const Json& body);

// The workspace map of the chat's main folder ranked for the salience query, minted on the blocking
// pool. The errors of the chat's binding and of the mint, unchanged.
runtime::Task<Result<workspace::WorkspaceMap>> await_chat_workspace_map(const OrchestratorHostServices& services,
                                                                        std::string thread_id,
                                                                        std::string salience_query);

// The same, failing with kEmptyWorkspaceMap when the map text is blank.
runtime::Task<Result<workspace::WorkspaceMap>> await_nonblank_chat_workspace_map(
    const OrchestratorHostServices& services, std::string thread_id, std::string salience_query);

// The text of the same nonblank map, the errors unchanged; with a keep, its kept text while the chat's
// folder, the query and how the folder stands are those it was minted from (a nonblank text minted anew is
// kept).
runtime::Task<Result<std::string>> await_nonblank_chat_map_text(const OrchestratorHostServices& services,
                                                                std::string thread_id, std::string salience_query,
                                                                std::shared_ptr<WakeMapKeep> keep);

}  // namespace quorvex::orchestrator::host

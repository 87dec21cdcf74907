#pragma once
// Minting the world of a host turn from its start request, the user's settings, the workspace
// folder and the brain store, and the two ids a turn makes for itself. The mint reads files and the
// brain store: run it off the window's thread and off the runtime's workers (run_blocking).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/turn_policy.h"
#include "brain/history_stores.h"
#include "lanes/chat_lane_host.h"
#include "ports/app_paths.h"
#include "records/host_turn_records.h"
#include "records/stored/mcp_records.h"
#include "records/stored/wake_tool_prefs.h"
#include "support/json.h"
#include "agent/core/house_tool_seating_host.h"
#include "agent/turn/snapshot/stored_thread.h"
#include "agent/turn/world/turn_ids.h"
#include "agent/turn/world/turn_world.h"
#include "workspace/ai_file_policy.h"

namespace quorvex::turn {

// What the mint reads besides the request; a missing collaborator leaves its fields empty.
struct TurnWorldSources {
  const ports::AppPaths& paths;
  lanes::ChatLaneHost* lanes = nullptr;    // the chat's bound folders (memories)
  brain::HistoryStores* stores = nullptr;  // the previous turn
  tools::HouseToolSeatingHost* seating = nullptr;
  // The folders' last readable AI file policies (the instruction files); none: a broken policy file hides them.
  workspace::AiFilePolicyMemory* policies = nullptr;
  // The analysis service's base address when the preferences name none (a setting; may be absent).
  std::optional<std::string> default_desktop_api_base;
};

// The start of one turn as the mint takes it.
struct TurnWorldRequest {
  std::string thread_id;
  std::string turn_id;
  std::string passed_through_text;
  records::TurnDriver driver = records::TurnDriver::kUser;
  std::optional<std::string> coding_slot;
  std::optional<records::HostTurnLlmOverlay> llm;
  std::optional<std::string> workspace_root;
  std::string user_text;
  std::optional<Json> images;
  std::optional<std::string> model_content;
  records::WakeToolPrefs wake_tool_prefs;
  std::vector<std::string> attached_paths;
  // Where the preferences came from: only the window's own settings may name MCP processes to start.
  records::stored::McpServerOrigin origin = records::stored::McpServerOrigin::kRemoteGateway;
};

// Never fails: a missing or unreadable source gives the empty or default value. Reads the thread from its
// store (blocking) for the answer of the turn before.
TurnWorld mint_turn_world(const TurnWorldSources& sources, const TurnWorldRequest& request);
// The same with the thread as the store gave it (load_turn_thread; null when it is not stored), for a caller
// that reads it once for the whole opening.
TurnWorld mint_turn_world(const TurnWorldSources& sources, const TurnWorldRequest& request,
                          const StoredThread* thread);

// What reading an opening input looked at: the folder itself (its listing names the instruction files), its
// file policy, the instruction files it read and the memory files (read or missing). `complete` is false
// when a path could not be told (a memory path that did not resolve, a brain folder not found): a caller
// then has nothing to hold the input against.
struct OpeningReads {
  std::vector<std::filesystem::path> looked_at;
  bool complete = true;
};

// The opening input: folder label and path, the workspace's agent instruction files (AGENTS.md,
// CLAUDE.md in any letter case, unless the AI file policy hides them; when the policy could not be
// read, the appendix ends with why), the user's memory and pattern files, and the user message with
// its attachment line and image references.
TurnOpeningInput collect_instruction_files_and_memories(const TurnWorldSources& sources,
                                                        std::string_view thread_id,
                                                        const std::optional<std::string>& workspace_root,
                                                        bool orchestrator_drives, std::string_view coding_slot,
                                                        std::string_view user_text,
                                                        const std::optional<Json>& images,
                                                        const std::optional<std::string>& model_content,
                                                        OpeningReads* reads = nullptr);

// MCP servers of the preferences, marked with `origin`. An entry that names a process to start
// (command, args or env) is taken only from the window's own settings; from anywhere else it is refused.
std::vector<records::stored::McpServerPayload> turn_mcp_servers(const records::WakeToolPrefs& preferences,
                                                                records::stored::McpServerOrigin origin);

}  // namespace quorvex::turn

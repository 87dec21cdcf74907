#pragma once
// The workspace map a turn last minted, with what it was minted from: the folder, the attached folders,
// the question and answer it ranks for and the files the conversation holds. A later seating whose inputs
// are the same seats the same text again instead of listing and ranking the folders once more, until a
// round may have changed the tree (anything but a read of the workspace or the web) or an index store
// changed beside the turn (the watcher indexing what the person changed).

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "ports/app_paths.h"
#include "records/chat_lane_records.h"

namespace quorvex::host_turn {

struct TurnMapInputs {
  std::string root;
  std::vector<records::BoundFolder> attached;
  std::string user;
  std::string assistant;
  std::vector<std::string> in_context;
  std::string index_stamp;  // the folders' index stores as they stood (their sizes and change times)
  bool operator==(const TurnMapInputs&) const = default;
};

struct TurnMapMint {
  TurnMapInputs inputs;
  std::string text;
};

// Whether the round's results leave the folders' trees as they were: every call only read the workspace,
// searched it or the web, or asked the user. A write, a terminal command, a browser, an MCP tool or any
// other kind may have changed them.
bool round_leaves_tree(std::span<const tools::ToolResult> results);

// The size and change time of each of the folders' index stores (and their write-ahead logs), in order:
// a store that changed gives another text. Reads only the files' status.
std::string index_store_stamp(const ports::AppPaths& app, std::span<const std::string> folders);

}  // namespace quorvex::host_turn
